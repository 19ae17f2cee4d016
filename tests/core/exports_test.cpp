// The runtime library loaded by name, as a client program uses it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support.h"
#include "win/memory.h"
#include "win/msgbox.h"
#include "win/task.h"

namespace {

class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = win::LoadLibrary("KVEXE416");
    ASSERT_GE(lib, 32);
    init = Entry<std::int16_t (*)(void*)>("KVINITINSTANCE");
    fin = Entry<std::int16_t (*)(void*)>("FININSTANCE");
    callc = Entry<std::int16_t (*)(char*)>("KVCALLC");
    callp = Entry<std::int16_t (*)(char*)>("KVCALLP");
    retds = Entry<std::uint16_t (*)(std::uint16_t, std::uint16_t)>("RETDSINSTANCE");
    getmsg = Entry<char* (*)(std::uint16_t, char*, std::int16_t)>("PSZEXE_GETMESSAGE");
    recup = Entry<const char* (*)(std::uint16_t)>("KVRECUPDIRECT");
    partage = Entry<std::int16_t (*)(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                     std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                     std::uint16_t, std::uint16_t, std::uint16_t)>("WSIPPARTAGE");
    win::MsgBoxClearJournal();
  }
  void TearDown() override { win::FreeLibrary(lib); }
  template <class F>
  F Entry(const char* name) {
    return kvtest::Entry<F>(lib, name);
  }

  win::HINSTANCE lib = 0;
  std::int16_t (*init)(void*) = nullptr;
  std::int16_t (*fin)(void*) = nullptr;
  std::int16_t (*callc)(char*) = nullptr;
  std::int16_t (*callp)(char*) = nullptr;
  std::uint16_t (*retds)(std::uint16_t, std::uint16_t) = nullptr;
  char* (*getmsg)(std::uint16_t, char*, std::int16_t) = nullptr;
  const char* (*recup)(std::uint16_t) = nullptr;
  std::int16_t (*partage)(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                          std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                          std::uint16_t) = nullptr;
};

TEST_F(Runtime, TwoClientsDriveTheLibraryThroughItsExports) {
  win::HTASK t1 = win::TaskStart("PROG1", 1024), t2 = win::TaskStart("PROG2", 1024);
  char* d1 = static_cast<char*>(win::TaskData(t1));
  char* d2 = static_cast<char*>(win::TaskData(t2));
  std::uint16_t k1 = win::SelectorOf(d1), k2 = win::SelectorOf(d2);
  win::TaskSwitch(t1);
  ASSERT_EQ(init(d1), 1);
  win::TaskSwitch(t2);
  ASSERT_EQ(init(d2), 1);
  EXPECT_NE(retds(k1, 0), 0);
  EXPECT_NE(retds(k2, 0), 0);
  EXPECT_NE(retds(k1, 0), retds(k2, 0)) << "the second client has a copy of its own";
  EXPECT_EQ(retds(0x7777, 0), 0);

  std::strcpy(d1, "   ABCD,X   ");
  EXPECT_EQ(callc(d1), 4);
  EXPECT_STREQ(d1, "ABCD,X");
  ASSERT_EQ(win::MsgBoxJournal().size(), 1u);
  EXPECT_EQ(win::MsgBoxJournal()[0].text, "\nErreur de syntaxe dans la commande APPELKV : ABCD,X");
  char text[64];
  EXPECT_STREQ(getmsg(k1, text, sizeof text), "\nErreur de syntaxe dans la commande APPELKV : ABCD,X");
  EXPECT_STREQ(getmsg(k1, text, sizeof text), "");
  EXPECT_STREQ(getmsg(k2, text, sizeof text), "") << "the other client's last message is its own";
  EXPECT_EQ(getmsg(0x7777, text, sizeof text), nullptr);

  d2[0] = 0;
  d2[1] = 'X';
  EXPECT_EQ(callp(d2), 0);
  EXPECT_EQ(win::MsgBoxJournal().size(), 1u);

  EXPECT_STREQ(recup(1002), "Erreur interne: Tentative de lib\xE9ration d'un pointeur NULL.\n(PDI 00001)");
  EXPECT_EQ(partage(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, k2, 0), 2) << "no analysis is open";
  EXPECT_NE(partage(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7777, 0), 0);

  EXPECT_EQ(fin(d2), 1);
  EXPECT_EQ(fin(d1), 1);
  EXPECT_EQ(fin(d1), 0);
  win::TaskEnd(t1);
  win::TaskEnd(t2);
}

}  // namespace
