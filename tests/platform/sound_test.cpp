// MMSYSTEM's sounds in a session whose output is the journal: files and
// memory images walked by chunk, damaged ones refused, the speaker, and a
// session without a wave device.
#include "win/mmsystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"
#include "win/journal.h"
#include "win/task.h"

using namespace win;

namespace {

std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string Le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

struct Format {
  std::uint16_t tag, channels;
  std::uint32_t rate;
  std::uint16_t bits;
};

// A RIFF image: "fmt ", an unknown odd-sized chunk (padded), then "data"
// whose declared size may overrun the image.
std::string Wave(Format f, std::uint32_t samples, std::uint32_t declared = 0) {
  std::uint16_t block = static_cast<std::uint16_t>(f.channels * f.bits / 8);
  std::string fmt = "fmt " + Le32(16) + Le16(f.tag) + Le16(f.channels) + Le32(f.rate) + Le32(f.rate * block) +
                    Le16(block) + Le16(f.bits);
  std::string other = "LIST" + Le32(3) + "abc" + std::string(1, '\0');
  std::string data = "data" + Le32(declared ? declared : samples) + std::string(samples, '\x80');
  std::string body = "WAVE" + fmt + other + data;
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::vector<std::string> Lines(const char* source) {
  std::vector<std::string> out;
  for (const journal::Event& e : journal::Read(source)) out.push_back(e.line);
  return out;
}

}  // namespace

TEST(Sound, FilesAndImagesAreRecordedWhenTheOutputIsTheJournal) {
  std::string root = kvtest::FreshSession("[Sound]\nOutput=journal\n");
  ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/bip.wav", Wave({1, 1, 11025, 8}, 300)));
  ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/court.wav", Wave({1, 1, 8000, 8}, 100, 5000)));
  ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/adpcm.wav", Wave({2, 1, 8000, 4}, 100)));
  ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/bruit.wav", "RIFF????WAVEnothing"));
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  EXPECT_EQ(sndPlaySound("C:\\bip.wav", SND_ASYNC), 1);
  EXPECT_EQ(sndPlaySound("C:\\COURT.WAV", SND_SYNC), 1);     // data clamped to the file
  EXPECT_EQ(sndPlaySound("C:\\ADPCM.WAV", SND_SYNC), 0);     // not PCM
  EXPECT_EQ(sndPlaySound("C:\\BRUIT.WAV", SND_SYNC), 0);     // no chunks
  EXPECT_EQ(sndPlaySound("C:\\ABSENT.WAV", SND_NODEFAULT), 0);
  std::string image = Wave({1, 2, 22050, 16}, 400);
  EXPECT_EQ(sndPlaySound(image.data(), SND_MEMORY), 1);
  EXPECT_EQ(sndPlaySound(nullptr, 0), 1);
  EXPECT_EQ(Lines("Sound"), (std::vector<std::string>{"C:\\BIP.WAV\t1\t11025\t8\t300", "C:\\COURT.WAV\t1\t8000\t8\t100",
                                                      "*\t2\t22050\t16\t400", "STOP"}));
}

TEST(Sound, ProgramsFindTheCallsInMmsystem) {
  std::string root = kvtest::FreshSession("[Sound]\nOutput=journal\n");
  ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/bip.wav", Wave({1, 1, 11025, 8}, 10)));
  HINSTANCE mm = LoadLibrary("MMSYSTEM.DLL");
  ASSERT_GE(mm, 32);
  auto play = kvtest::Entry<BOOL (*)(LPCSTR, UINT)>(mm, "sndPlaySound");
  auto devices = kvtest::Entry<UINT (*)()>(mm, "waveOutGetNumDevs");
  EXPECT_EQ(devices(), 1u);
  EXPECT_EQ(play("C:\\BIP.WAV", SND_SYNC), 1);
  FreeLibrary(mm);
  EXPECT_EQ(Lines("Sound").size(), 1u);
}

TEST(Sound, WithoutAWaveDeviceOnlyTheSpeakerPlays) {
  std::string root = kvtest::FreshSession("[Sound]\nOutput=none\n");
  ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/bip.wav", Wave({1, 1, 11025, 8}, 10)));
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  EXPECT_EQ(sndPlaySound("C:\\BIP.WAV", SND_SYNC), 0);
  std::vector<BYTE> samples(1234, 0x80);
  EXPECT_EQ(mm::PlaySpeaker(samples.data(), samples.size(), 9000), 1);
  EXPECT_EQ(mm::PlaySpeaker(samples.data(), samples.size(), 0), 0);
  EXPECT_TRUE(Lines("Sound").empty());
  EXPECT_EQ(Lines("Speaker"), (std::vector<std::string>{"9000\t1234"}));
}
