// The conditional switch steps of the centre of gravity and the reference planes: each setting in
// a switch of its own, so the array shows which were added.
#include "kestrium/CentreOfGravity.h"
#include "kestrium/DataFiles.h"
#include "kestrium/Kestrium.h"
#include "kestrium/ReferencePlanes.h"
#include "support/TestInstall.h"

namespace kestrium {
namespace {

// Nine settings get the option switches 100 to 108, and the tests check what AddOptionSwitches
// puts in each. The rows are numbered in the order they are written, so a value's place in an
// expected list is its row's place here. The codes pair with the valid values by position: True
// gives 1 and False gives 2, SPOOL gives 1 and PIPELINE gives 2. The fixture loads these rows as
// it starts the object model, before a test body creates the object whose switches it collects.
std::string switchRows() {
    std::string sql;
    int number = 100;
    auto row = [&](const std::string& id, const char* values, const char* codes) {
        sql += test::insertSql({.AttributeName = id, .ValidValues = values, .CanValidate = false,
                                .OptionSwitch = number++, .Position = "1", .ValueMapping = codes});
    };
    for (const char* name : {"Enabled", "PerPipeLine", "ShowWetWeight", "ShowInsulationWeight"})
        row(std::string("Supplementary.CentreOfGravity.") + name, "True\\False", "1\\2");
    for (const char* name : {"ForDryPipe", "ForWetPipe"})
        row(std::string("Supplementary.CentreOfGravity.") + name, "SPOOL\\PIPELINE", "1\\2");
    for (const char* name : {"LocationPtStyle", "CoordStyleAtLocationPts", "CoordStyle"})
        row(std::string("Supplementary.ReferencePlanes.") + name, "A\\B", "1\\2");
    return sql + "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
                 "('Supplementary.ReferencePlanes', 'REFERENCE-PLANES-FILE', 0);";
}

class OptionSwitchChildrenTest : public ::testing::Test {
protected:
    template <class T>
    static std::vector<int32_t> added(const T& object) {
        SwitchArray switches = makeSwitchArray();
        object.AddOptionSwitches(switches);
        // The end is exclusive, so this copies slots 100 to 108. A new setting row needs a wider
        // range here and a longer expected list in both tests.
        return {switches.begin() + 100, switches.begin() + 109};
    }

    test::TestInstall install;
    std::shared_ptr<Kestrium> root = install.startObjectModel(switchRows());
};

TEST_F(OptionSwitchChildrenTest, CentreOfGravityAddsItsSwitchOffOrItsFiveSettings) {
    CentreOfGravity centre;
    centre.set<bool>("PerPipeLine", true);
    centre.set<std::string>("ForWetPipe", "PIPELINE");
    // While the object is off only its own switch is added, as 2 for False. The two settings
    // changed above stay out.
    EXPECT_EQ(added(centre), (std::vector<int32_t>{2, 0, 0, 0, 0, 0, 0, 0, 0}));
    centre.set<bool>("Enabled", true);
    // Once it is on, its own switch stays 0 and the five settings appear: PerPipeLine True is 1,
    // the two weights left alone are 2, ForDryPipe is still SPOOL and so 1, ForWetPipe is PIPELINE
    // and so 2.
    EXPECT_EQ(added(centre), (std::vector<int32_t>{0, 1, 2, 2, 1, 2, 0, 0, 0}));
}

TEST_F(OptionSwitchChildrenTest, ReferencePlanesAddTheirStylesOnlyWhileTheFileIsEnabled) {
    ReferencePlanes planes;
    planes.AttachFileList(std::make_shared<DataFiles>());
    planes.set<std::string>("LocationPtStyle", "B");
    planes.set<std::string>("CoordStyle", "B");
    EXPECT_EQ(added(planes), (std::vector<int32_t>(9, 0)));
    planes.SetEnabled(true);
    // The last three slots are the styles: B gives 2, and CoordStyleAtLocationPts, which was not
    // set, gives 1 for A.
    EXPECT_EQ(added(planes), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 2, 1, 2}));
    EXPECT_FALSE(planes.getProperty("CoordStyle").isNull());
}

}  // namespace
}  // namespace kestrium
