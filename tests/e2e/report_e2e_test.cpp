// holquest's summary report on the real printer sink: PRINTER.TXT in the working folder, and the
// printer trap when that file cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/test_files.h"
#include "tests/e2e/interview_answers.h"
#include "tests/e2e/pty_session.h"

namespace holventa::e2e {
namespace {

class HolquestReport : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::string dir_ = folder_.path.string();
  std::string printed() const { return ReadFile(dir_ + "/PRINTER.TXT"); }
  void answerTheQuestions(PtySession& s) {
    ASSERT_TRUE(s.waitFor("Enter your complete name"));
    s.type(AllAnswers());
    ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
  }
};

TEST_F(HolquestReport, APrinterThatCannotBeWrittenShowsTheTrapUntilItIsReady) {
  // A folder where the printer file should be: it cannot be opened for writing.
  std::filesystem::create_directory(dir_ + "/PRINTER.TXT");
  PtySession s(HOLQUEST_BINARY, dir_);
  answerTheQuestions(s);
  EXPECT_EQ(s.row(7).substr(0, 30), std::string(16, ' ') + "SUMMARY REPORT");
  s.type("\r");
  ASSERT_TRUE(s.waitForPrompt("SERIOUS ERROR: HAVE YOUR PRINTER READY TO START", 14, 3))
      << s.screenText();
  EXPECT_EQ(s.row(11).substr(0, 29), " Press the enter key ......? ");
  EXPECT_EQ(s.row(13).substr(0, 32), "  press ENTER key to continue...");
  // The printer is made ready: the report screen and its pause come back, then it prints.
  std::filesystem::remove(dir_ + "/PRINTER.TXT");
  s.type("\r");
  ASSERT_TRUE(s.waitForPrompt(" Press the enter key ......? ", 11, 30)) << s.screenText();
  EXPECT_EQ(s.row(12).find("SERIOUS"), std::string::npos);
  s.type("\r");
  // The order step follows; the run is ended there, so the paper holds the report alone.
  ASSERT_TRUE(s.waitFor("Now, if you want to order a complete report")) << s.screenText();
  s.type("\x03");
  EXPECT_EQ(s.waitForExit(), 130);
  const std::string paper = printed();
  EXPECT_EQ(paper.substr(0, 2 + 29 + 16), "\r\n" + std::string(29, ' ') + "SUMMARY REPORT\r\n");
  EXPECT_EQ(paper.substr(paper.size() - 78), std::string(76, '-') + "\r\n");
  // The failed attempt printed nothing: one report, its lines in UTF-8 with CR LF.
  EXPECT_EQ(paper.find("SUMMARY REPORT", 40), std::string::npos);
  EXPECT_NE(paper.find("\r\nINTERPRETATION OF THE RESULTS:\r\n"), std::string::npos);
}

}  // namespace
}  // namespace holventa::e2e
