// Sounds of a client: wave files handed to the system's sound library,
// the speaker taking what the system cannot play (wave files it reads by
// chunk, voice files by block, sizes clamped to the file), the answers of
// the player, the calibration file and the trace.
#include <filesystem>
#include <string>
#include <vector>

#include "vazovar/son.h"
#include "vz.h"
#include "win/dos.h"
#include "win/journal.h"
#include "win/profile.h"

namespace {

// Bytes go out lowest first, as both file formats store their numbers, whatever the byte order of
// the host: Le32(300) gives 2C 01 00 00.
std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string Le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// The size in the RIFF header counts everything after itself: 36 bytes of tags and format plus the
// samples, so 336 for a wave of 300 bytes.
std::string Wave(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t bytes) {
  // Bytes for one sample across the channels: 1 for 8-bit mono, 4 for 16-bit stereo.
  std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
  std::string fmt = "fmt " + Le32(16) + Le16(1) + Le16(channels) + Le32(rate) + Le32(rate * block) + Le16(block) +
                    Le16(bits);
  std::string body = "WAVE" + fmt + "data" + Le32(bytes) + std::string(bytes, '\x90');
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

// The length is given apart from the body so that a block can claim more than it holds; only its
// three low bytes are written.
std::string Bloc(std::uint8_t kind, std::uint32_t length, const std::string& body) {
  return std::string(1, static_cast<char>(kind)) + Le32(length).substr(0, 3) + body;
}

// A voice file: a header, two sound blocks (time constant 156: 10,000 Hz)
// around a silence block, and a last block that claims more than the file.
std::string Voix() {
  std::string header = std::string("Creative Voice File") + '\x1A' + Le16(26) + Le16(0x010A) + Le16(0x1129);
  // The explicit length 2 keeps the zero byte, which would otherwise end the literal. Those two
  // bytes count in the block's length, hence 2 + 100.
  std::string a = Bloc(1, 2 + 100, std::string("\x9C\x00", 2) + std::string(100, '\x70'));
  std::string silence = Bloc(3, 3, std::string("\x10\x00\x9C", 3));
  // Claims 5,000 samples but carries 40, so a reader has to stop at the end of the file.
  std::string b = Bloc(1, 2 + 5000, std::string("\x9C\x00", 2) + std::string(40, '\x70'));
  return header + a + silence + b;
}

std::vector<std::string> Lignes(const char* source) {
  std::vector<std::string> out;
  for (const win::journal::Event& e : win::journal::Read(source)) out.push_back(e.line);
  return out;
}

class Son : public ::testing::Test {
 protected:
  // Each test calls this first, since the output is chosen per test. The client is created last,
  // once the profile, the current directory and the sound files are in place.
  void Session(const char* output) {
    root = kvtest::FreshSession(std::string("[Sound]\nOutput=") + output + "\n");
    std::filesystem::create_directories(root + "/drive_c/APP");
    win::dos::SetCurrentDrive(2);
    win::dos::ChangeDir("C:\\APP");
    for (auto [name, bytes] : {std::pair<const char*, std::string>{"BIP.WAV", Wave(1, 11025, 8, 300)},
                               {"STEREO.WAV", Wave(2, 22050, 16, 400)},
                               {"VOIX.VOC", Voix()},
                               {"TEXTE.WAV", "pas un son"}})
      ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/APP/" + name, bytes));
    client = std::make_unique<vz::Client>();
  }
  void TearDown() override { client.reset(); }
  std::string root;
  std::unique_ptr<vz::Client> client;
};

TEST_F(Son, TheSystemPlaysWaveFilesThroughItsLibrary) {
  Session("journal");
  EXPECT_EQ(client->Send("SONJ,BIP.WAV").code, 3);
  EXPECT_EQ(client->Send("SONJ,C:\\APP\\STEREO.WAV").code, 3);
  // A line holds the path, channels, rate, bits and data bytes; the bare name BIP.WAV comes out
  // with its full path.
  EXPECT_EQ(Lignes("Sound"), (std::vector<std::string>{"C:\\APP\\BIP.WAV\t1\t11025\t8\t300",
                                                       "C:\\APP\\STEREO.WAV\t2\t22050\t16\t400"}));
  EXPECT_TRUE(Lignes("Speaker").empty());
  // The trace is off unless asked for.
  char v[16];
  EXPECT_EQ(win::GetProfileString("KVSONCS", "LoadLibrary", "", v, sizeof v), 0);
}

TEST_F(Son, WithoutAWaveDeviceTheSpeakerPlaysWhatItCan) {
  Session("none");
  ASSERT_EQ(client->Send("SONI,C:\\APP\\KVSON.INI").code, 3);
  struct Case {
    const char* file;
    std::int16_t answer;
  } cases[] = {{"BIP.WAV", 0}, {"STEREO.WAV", 1}, {"VOIX.VOC", 0}, {"TEXTE.WAV", 1}, {"ABSENT.WAV", 2}};
  // The player answers 0 for what it played, 1 for a file it cannot play (16-bit stereo, or text
  // named as a wave) and 2 for a missing file.
  for (const Case& c : cases) EXPECT_EQ(kv::nSON_JoueFichier(c.file, 1), c.answer) << c.file;
  // The voice file's two sound blocks, the second cut at the file's end.
  EXPECT_EQ(Lignes("Speaker"), (std::vector<std::string>{"11025\t300", "10000\t140"}));
  EXPECT_TRUE(Lignes("Sound").empty());
}

TEST_F(Son, CalibrationWritesTheDefaultDelayAndReadsItBack) {
  Session("none");
  EXPECT_EQ(client->Send("SONI,C:\\APP\\KVSON.INI").code, 3);
  // The fresh session had no such file, so the command itself wrote the default.
  EXPECT_EQ(kvtest::ReadFile(root + "/drive_c/APP/KVSON.INI"), "8\r\n");
  struct Case {
    const char* text;
    // Zero, 501 and text that is no number all give a delay of 1, not the 12 read just before; the
    // read still answers 0 and counts as calibrated.
    std::int16_t delay;
  } cases[] = {{"12\r\n", 12}, {"0\r\n", 1}, {"501\r\n", 1}, {"x", 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(kvtest::WriteFile(root + "/drive_c/APP/KVSON.INI", c.text));
    EXPECT_EQ(kv::nSON_LitCalibrage("C:\\APP\\KVSON.INI"), 0);
    std::int16_t calibrated = 0;
    EXPECT_EQ(kv::nSON_Delai(&calibrated), c.delay) << c.text;
    EXPECT_EQ(calibrated, 1);
  }
  // A missing file answers 3 on reading; a path whose directory does not exist answers 4 on
  // calibrating.
  EXPECT_EQ(kv::nSON_LitCalibrage("C:\\APP\\ABSENT.INI"), 3);
  EXPECT_EQ(kv::nSON_Calibre("C:\\NULLE\\PART\\KVSON.INI"), 4);
}

TEST_F(Son, TheTraceNotesEachStepWhenAskedFor) {
  Session("journal");
  // Set after Session, which starts from a fresh profile, and before the sound is played.
  win::WriteProfileString("KORVAN", "SONTRACE", "Oui");
  EXPECT_EQ(client->Send("SONJ,BIP.WAV").code, 3);
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{"LoadLibrary", "Afaire"},      {"LoadLibrary2", "Ok"},  {"pwaveOutGetNumDevs", "Non_null"},
               {"SndPlaySound", "Non_null"}, {"Yaundriver", "Oui"}, {"ExisteFic", "BIP.WAV"},
               {"PlayDirect", "BIP.WAV"}};
  for (const Case& c : cases) {
    // Cleared for each key, so a value left by the previous one cannot pass for this one.
    char v[32] = {};
    win::GetProfileString("KVSONCS", c.key, "", v, sizeof v);
    EXPECT_STREQ(v, c.value) << c.key;
  }
}

}  // namespace
