// The step machine on synthetic steps: what each answer of a step makes the
// driver do.
#include <string>
#include <vector>

#include "vazovar/fen.h"
#include "vazovar/run_etape.h"
#include "vz.h"

namespace {

std::vector<std::string> journal;
// The answers of the steps, consumed in order.
std::vector<std::int16_t> answers;

std::int16_t Answer() {
  std::int16_t a = answers.empty() ? 3 : answers.front();
  if (!answers.empty()) answers.erase(answers.begin());
  return a;
}

std::int16_t Below(kv::FEN_Contexte*, kv::RUN_Etape*, std::int16_t code) {
  journal.push_back("below " + std::to_string(code));
  return 3;
}

std::int16_t Prepared(kv::FEN_Contexte*, kv::RUN_Etape*, std::int16_t code) {
  journal.push_back("prepared " + std::to_string(code));
  return 3;
}

std::int16_t Top(kv::FEN_Contexte*, kv::RUN_Etape* step, std::int16_t code) {
  journal.push_back("top " + std::to_string(code) + " phase " + std::to_string(step->nPhase));
  ++step->nPhase;
  std::int16_t a = Answer();
  if (a == 2 || a == 8) kv::nRUN_PrepareEtape(Prepared, 0, nullptr, 0);
  return a;
}

class Etapes : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    answers.clear();
    window = kv::pstFEN_CreeContexte();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { kv::bFEN_DetruitContexte(window); }
  // Runs Top above Below with the answers of Top.
  std::int16_t Run(std::vector<std::int16_t> a) {
    answers = std::move(a);
    kv::nRUN_PrepareEtape(Below, 0, nullptr, 0);
    kv::bRUN_EmpileEtapePreparee(window);
    kv::nRUN_PrepareEtape(Top, 0, nullptr, 0);
    kv::bRUN_EmpileEtapePreparee(window);
    return kv::nRUN_ExecutePile();
  }
  vz::Client client;
  kv::FEN_Contexte* window = nullptr;
};

TEST_F(Etapes, FinishedStepsHandTheirCodeToTheStepBelow) {
  struct Case {
    std::int16_t answer;
    const char* below;
  } cases[] = {{3, "below 0"}, {4, "below 4"}, {6, "below 6"}};
  for (const Case& c : cases) {
    journal.clear();
    EXPECT_EQ(Run({c.answer}), 3);
    EXPECT_EQ(journal, (std::vector<std::string>{"top 0 phase 0", c.below}));
  }
}

TEST_F(Etapes, CodesFiveAndAboveNineCallTheSameStepAgain) {
  EXPECT_EQ(Run({5, 9, 12, 3}), 3);
  EXPECT_EQ(journal, (std::vector<std::string>{"top 0 phase 0", "top 5 phase 1", "top 9 phase 2", "top 12 phase 3",
                                               "below 0"}));
}

TEST_F(Etapes, APreparedStepRunsAboveOrInsteadOfTheCurrentOne) {
  EXPECT_EQ(Run({2, 3}), 3);
  EXPECT_EQ(journal, (std::vector<std::string>{"top 0 phase 0", "prepared 0", "top 0 phase 1", "below 0"}));
  journal.clear();
  EXPECT_EQ(Run({8}), 3);  // unwinding: the current step is dropped
  EXPECT_EQ(journal, (std::vector<std::string>{"top 0 phase 0", "prepared 0", "below 0"}));
}

TEST_F(Etapes, SuspendAndBackToTheHostLeaveThePendingSteps) {
  EXPECT_EQ(Run({1}), 1);  // the step goes back on the window, marked pending
  EXPECT_TRUE(kv::bRUN_EtapeEnAttente(window));
  kv::vRUN_MarqueEtapeEnAttente(window, 0);
  EXPECT_EQ(+window->nNbEtapes, 2);  // a packed field, read by value
  kv::RUN_Etape popped{};
  ASSERT_TRUE(kv::bRUN_DepileEtape(window, &popped, 0));
  EXPECT_EQ(popped.pfn, &Top);
  EXPECT_EQ(popped.nPhase, 1);
  ASSERT_TRUE(kv::bRUN_DepileEtape(window, &popped, 0));
  journal.clear();
  EXPECT_EQ(Run({7}), 7);  // back to the host: the steps below stay for its next ECRA,SAI
  EXPECT_TRUE(kv::bRUN_EtapeEnAttente(window));
  EXPECT_EQ(+window->nNbEtapes, 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"top 0 phase 0"}));
  ASSERT_TRUE(kv::bRUN_DepileEtape(window, &popped, 0));
  EXPECT_EQ(popped.pfn, &Below);
}

using EtapesFatales = Etapes;

// A step that answers 0 is a fault of the program: the client ends, and
// nothing more runs on its records.
TEST_F(EtapesFatales, AStepAnsweringZeroEndsTheClient) {
  EXPECT_EXIT(Run({0}), testing::ExitedWithCode(3), "");
}

TEST_F(EtapesFatales, ParametersOverSixteenBytesAreRefused) {
  char big[17] = {};
  EXPECT_EXIT(kv::nRUN_PrepareEtape(Top, 0, big, sizeof big), testing::ExitedWithCode(3), "");
}

}  // namespace
