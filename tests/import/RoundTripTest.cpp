// The round trip through the generator's files: a style is exported, the file list and the
// option-switch file it wrote are imported into a fresh style, and every setting those files
// carry comes back equal. What they do not carry is listed below with the reason.
#include "import/clsImport.h"

#include "kestrium/Style.h"
#include "kestrium/Styles.h"
#include "platform/Text.h"
#include "repository/StyleFixture.h"
#include "support/RoundTripStyle.h"
#include "support/TestSupport.h"

#include <algorithm>

namespace kestrium {
namespace {

using test::FillProfile;

// Settings whose values the exported file list and option-switch file do not bring back, and why.
struct NotCarried {
    const char* pattern;  // attribute IDs, "*" for any run of characters
    const char* reason;
};
constexpr NotCarried kNotCarried[] = {
    {"Drawing.Controls.NoOfDrawings", "written only while the generator does not split drawings itself"},
    {"Drawing.Dimensions.FtInTolerance", "written only when the dimensions are not given in inches"},
    {"Drawing.Format.FlowArrowScale",
     "written only with flow arrows shown (a setting of the style file alone); otherwise its digit holds a plain 1"},
    {"Drawing.Format.SkewHatchSpacing", "written only with skew hatching (a setting of the style file alone); else 0"},
    {"Drawing.Format.PartNoEnclSize",
     "written only for a round part-number enclosure; the filled style keeps a diamond, which writes the additional "
     "enclosure's digits instead"},
    {"Drawing.Welds.ShowWelds",
     "kept in the style file only: switches 53 and 54 say which welds are numbered, and the import reads them back as "
     "the weld types"},
    {"Drawing.Welds.ShowWeldNumbers", "as ShowWelds"},
    {"MaterialList.FixedLayout.*",
     "only the active material list's layout goes into the switches, and the styles use the variable one"},
    {"MaterialList.UserDefined.*", "as the fixed layout: not the active material list"},
    {"WeldList.FixedLayout.*", "written only while the fixed weld list is the active one; the styles use the variable one"},
    {"Supplementary.ReportFiles(*",
     "the report files come back through the settings that own them (compared there), in the file list's order and "
     "with the message file that the file list always names"},
};

// Values that come back in another form the files give them, and why. Only these exact pairs pass.
struct ComesBackAs {
    const char* id;
    const char* exported;
    const char* imported;
    const char* reason;
};

constexpr ComesBackAs kComesBackAs[] = {
    {"Drawing.Format.BendRepresentation", "", "ROUND",
     "anything but SQUARE is drawn round, and the drawing definition file says so in the generator's word"},
    {"Drawing.Format.ElbowRepresentation", "", "ROUND", "as BendRepresentation"},
    {"MaterialList.CutList.ActiveList", "", "Fixed",
     "no choice is the fixed cut list, and the material-list definition file is read back as that layout"},
    {"WeldList.ActiveList", "Variable", "Fixed",
     "a weld list that is not drawn writes no layout section, and a welding definition file without one is read as "
     "the fixed layout"},
};

bool comesBackAs(const std::string& id, const std::string& exported, const std::string& imported) {
    return std::any_of(std::begin(kComesBackAs), std::end(kComesBackAs), [&](const ComesBackAs& c) {
        return id == c.id && exported == c.exported && imported == c.imported;
    });
}

bool notCarried(const std::string& id) {
    return std::any_of(std::begin(kNotCarried), std::end(kNotCarried),
                       [&](const NotCarried& n) { return test::matchesPattern(n.pattern, id); });
}

class RoundTripTest : public test::StyleTestBase {
protected:
    RoundTripTest() {
        test::prepareRoundTripInstall(install);
        writePlant(R"(<STYLE Name="Std"/><STYLE Name="Copy"/>)");
        writeStyle("Std", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
        writeStyle("Copy", test::styleFile(R"(ExportBehaviour="ALWAYS EXPORT")"));
    }

    // Exports the filled style, imports its file list into the fresh one, and checks that every
    // setting that changed is one the files do not carry. Returns the option-switch comparison of
    // the log (its lines after the heading).
    std::string roundTrip(FillProfile profile) {
        auto styles = startStyles();
        auto source = styles->Item(Variant("Std"));
        source->ReadStyle();
        test::fillStyle(source, profile);
        source->ExportStyle();
        // Listed before the fresh style is read: file-bearing settings show the current style's lists.
        const auto exported = test::settingValues(source);

        auto copy = styles->Item(Variant("Copy"));
        copy->ReadStyle();
        const auto fresh = test::settingValues(copy);
        clsImport importer;
        importer.setTargetStyle(copy);
        importer.setLogFile(logPath);
        importer.setStyleFile(styleFolder("Std") + "/vortan.fls");
        const bool imported = importer.Import();
        const std::string log = test::readBytes(logPath);
        EXPECT_TRUE(imported) << log;
        const auto after = test::settingValues(copy);

        const auto quoted = [](const std::map<std::string, std::string>& values, const std::string& id) {
            const auto found = values.find(id);
            return found == values.end() ? std::string("(none)") : "'" + found->second + "'";
        };
        const auto valueOf = [](const std::map<std::string, std::string>& values, const std::string& id) {
            const auto found = values.find(id);
            return found == values.end() ? std::string() : found->second;
        };
        for (const auto& id : test::differingSettings(exported, after))
            if (!notCarried(id) && !comesBackAs(id, valueOf(exported, id), valueOf(after, id)))
                ADD_FAILURE() << id << ": exported " << quoted(exported, id) << ", imported " << quoted(after, id);

        // Each switched setting that came back must have been away from a fresh style's value,
        // or its coming back proves nothing.
        if (profile == FillProfile::Every) {
            for (const auto& [id, place] : test::switchPlaces()) {
                if (notCarried(id)) continue;
                EXPECT_NE(quoted(exported, id), quoted(fresh, id)) << id << " was not filled";
            }
        }

        const std::string heading = "\t==== Option Switch comparison ====\r\n"
                                    "\t(Style settings are imported then exported to new options file)\r\n\r\n";
        const size_t at = log.find(heading);
        if (at == std::string::npos) return log;
        const std::string rest = log.substr(at + heading.size());
        return rest.substr(0, rest.find("\r\n\r\n"));
    }

    std::string logPath = install.dir() / "roundtrip.log";
};

// The weld flags are not carried (see above), so the fresh style numbers no welds: switch 54
// becomes 1 and the weld-number digits of switch 19 are left out when it is exported again.
TEST_F(RoundTripTest, TypicalStyleComesBackThroughItsGeneratorFiles) {
    EXPECT_EQ(roundTrip(FillProfile::Typical), "\t[OS 54] : In = 0 Out = 1");
}

TEST_F(RoundTripTest, StyleWithEverySectionFilledComesBackThroughItsGeneratorFiles) {
    EXPECT_EQ(roundTrip(FillProfile::Every), "\t[OS 19] : In = 315221111 Out = 300021111\r\n"
                                             "\t[OS 54] : In = 4 Out = 1");
}

}  // namespace
}  // namespace kestrium
