// The auxiliary programs' lines of the file list.
#include "kestrium/AuxiliaryPrograms.h"
#include "kestrium/Kestrium.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

TEST(AuxiliaryProgramsTest, FileListLines) {
    test::TestInstall install;
    // The FLSName values are the keywords that open the expected lines below.
    auto root = install.startObjectModel(
        "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
        "('Style.PersonalVortanStart', 'START', 0), ('Style.PersonalVortanOnError', 'ON-ERROR', 0), "
        "('Style.PersonalVortanFinish', 'FINISH', 0);");
    struct Case {
        std::string start;
        int16_t timeout;
        bool stop;
        std::string end;
        std::string text;
    };
    // A line break precedes each line rather than ending it, so an object with nothing to export
    // gives an empty text. Without a start program, the timeout and the stop flag write nothing,
    // as the second case shows. A timeout of 0 is left out but -5 is written, and a single blank
    // counts as a program, hence the two spaces after START.
    const Case cases[] = {
        {"/bin/p", 30, true, "/bin/e", "\r\nSTART /bin/p 30\r\nON-ERROR STOP\r\nFINISH /bin/e"},
        {"", 30, true, "/bin/e", "\r\nFINISH /bin/e"},
        {"/bin/p", 0, false, "", "\r\nSTART /bin/p"},
        {"/bin/p", -5, false, "", "\r\nSTART /bin/p -5"},
        {" ", 0, false, "", "\r\nSTART  "},
        {"", 0, false, "", ""},
    };
    for (const auto& c : cases) {
        AuxiliaryPrograms programs;
        programs.set<std::string>("StartProgram", c.start);
        programs.set<int16_t>("StartTimeout", c.timeout);
        programs.set<bool>("StopOnError", c.stop);
        programs.set<std::string>("EndProgram", c.end);
        EXPECT_EQ(programs.ExportFLS(), c.text) << c.start << c.timeout;
    }
}

}  // namespace
}  // namespace kestrium
