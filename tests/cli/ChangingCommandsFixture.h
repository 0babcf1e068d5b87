// An installation for the commands that change a style folder's files: a catalogue with generator
// files to export, a frame template format and a setting to set, a keyword map that takes a legacy
// style's DRAWING-FRAME line, and a legacy option-switch style beside the template it names.
#pragma once

#include "cli/HostRunner.h"
#include "kestrium/platform/Text.h"
#include "support/TestInstall.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace kestrium::test {

// Whether the text holds `part`, for a message that says what it holds.
inline bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ChangingCommandsTest : public ::testing::Test {
protected:
    ChangingCommandsTest() {
        install.writeCatalogue(
            "INSERT INTO SupplementaryFiles (KSObject, FLSName, AppendFile) VALUES "
            "('Style.OptionSwitchesLong', 'OPTION-SWITCHES-LONG', 0), "
            "('Style.DrawingDefinition', 'DRAWING-DEFINITION', 0), ('Style.PositionedText', 'POSITIONED-TEXT', 0);"
            "INSERT INTO Formats (TemplateFormat, OutputFormat, TemplateExtension) VALUES (11, 1, 'dxf');" +
            insertSql({.AttributeName = "Drawing.Controls.IsoScale", .DataType = "Integer", .MinValue = 1, .MaxValue = 1000}) +
            insertSql({.AttributeName = "Drawing.Controls.OutputFormat", .ValidValues = "PLOT\\DXF", .OptionSwitch = 71,
                       .Position = "123", .ValueMapping = "4\\1"}) +
            insertSql({.AttributeName = "DrawingFrame.TemplateFormat", .ValidValues = "NONE\\DXF", .OptionSwitch = 71,
                       .Position = "456", .ValueMapping = "0\\11"}));
        writeBytes(install.dataFolder() + "/ImportSettings.xml",
                   R"(<IMPORT-SETTINGS><FILES><KEYWORD IDF="-128" PCF="DRAWING-FRAME" MAPTO="DrawingFrame.TemplateFile"/>)"
                   R"(</FILES></IMPORT-SETTINGS>)");
        writeLegacyStyle(legacyFolder());
    }

    std::string legacyFolder() const { return install.dir() / "legacy"; }
    // The legacy style, whose DRAWING-FRAME line names Legacy.dxf beside it.
    std::string legacyStyle() const { return legacyFolder() + "/Std.opt"; }
    // Writes that legacy style with its template `frame` into `folder`; its path.
    static std::string writeLegacyStyle(const std::string& folder, const std::string& frame = "Legacy.dxf") {
        writeBytes(folder + "/" + frame, "legacy frame");
        writeBytes(folder + "/Std.opt", "OPTION-SWITCHES\r\n1      0\r\n71 011001\r\n-128 " + frame + "\r\n");
        return folder + "/Std.opt";
    }

    // The style Standard that addDirectory writes: its export pending, scale 100, one layer.
    static constexpr const char* kStyleXml =
        R"(<STYLE StyleState="2" ExportBehaviour="EXPORT WHEN CHANGED"><DRAWING><CONTROLS IsoScale="100"/>)"
        R"(<LAYERS><LAYER Name="OLD" LayerNumber="9" LayerColour="1"/></LAYERS></DRAWING><SUPPLEMENTARY>)"
        R"(<DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/><INSTRUMENT-SKEYS/><TITLE-TEXTS/>)"
        R"(<DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>)";

    // An isometric directory at `folder` with the project `project` (folder "ref") and its style
    // Standard, whose export is pending, registered as `name`.
    void addDirectory(const std::string& name, const std::string& folder, const std::string& project = "Refinery") const {
        writeBytes(folder + "/ProjectList.xml", "<TALVORIN-PROJECTLIST><PROJECT Name=\"" + project +
                                                    R"(" Directory="ref"><STYLE Name="Standard"/></PROJECT></TALVORIN-PROJECTLIST>)");
        writeBytes(folder + "/ref/" + project + "_Data.xml",
                   "<PROJECT-DATA><ProjectAppList/><WeldGaps/><ElbowConversion/><ProjectAccess/></PROJECT-DATA>");
        writeBytes(folder + "/ref/Standard/Standard.xml", kStyleXml);
        const auto added = runCommand({"dirs", "add", name, folder});
        EXPECT_EQ(added.status, 0) << added.err;
    }

    // The changes of a style folder that a batch of several files makes: an export; an import of
    // the legacy style, whose save copies its template in; and the object model's import called by
    // name, which only notes the template, and the save after the call, which copies it.
    enum class Change { Export, Import, SaveWithTemplate };
    static constexpr Change kChanges[] = {Change::Export, Change::Import, Change::SaveWithTemplate};
    static std::string nameOf(Change change) {
        return change == Change::Export ? "export" : change == Change::Import ? "import" : "save with a template";
    }
    // The command that makes `change` in the style Standard of the directory `name`, from the
    // legacy style `legacy` (the fixture's by default).
    std::vector<std::string> commandFor(Change change, const std::string& name, std::string legacy = {}) const {
        if (legacy.empty()) legacy = legacyStyle();
        const std::string style = name + "/Refinery/Standard";
        const std::string log = install.dir() / (name + "-change.log");
        switch (change) {
        case Change::Export: return {"export", style};
        case Change::Import: return {"import", style, legacy, "--log", log};
        case Change::SaveWithTemplate: return {"call", style, "Import", legacy, log};
        }
        return {};
    }

    // The generator files an export writes, each with earlier content, into a style folder, so
    // that the export replaces every one.
    static void writeEarlierFiles(const std::string& styleFolder) {
        for (const char* name : {"Standard.opl", "Standard.ddf", "Standard.pos", "Standard.mld", "vortan.fls", "v-tan.fls"})
            writeBytes(styleFolder + "/" + name, std::string("earlier ") + name + "\r\n");
    }
    // The files one level inside `folder`, by name. A name that is gone by the time it is read (a
    // path-layer file system keeps a file removed while open under a name of its own until its
    // last close reaches it, a moment after the process ended) is not among them.
    static std::map<std::string, std::string> filesIn(const std::string& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            try {
                files[entry.path().filename().string()] = readBytes(entry.path().string());
            } catch (...) {
                if (std::filesystem::exists(entry.path())) throw;
            }
        }
        return files;
    }
    // Makes `folder` hold those files and nothing else.
    static void restoreFolder(const std::string& folder, const std::map<std::string, std::string>& files) {
        // A share's path layer moves aside a lock file let go while open, and removes it once the
        // kernel tells it of the close, a moment after the command ended: a name that vanishes
        // while the folder is removed is gone already.
        for (int attempt = 1;; ++attempt) {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
            if (!error) break;
            if (error != std::errc::no_such_file_or_directory || attempt == 50)
                throw std::filesystem::filesystem_error("cannot remove the folder", folder, error);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : files) writeBytes(folder + "/" + name, bytes);
    }

    // Restores `styleFolder` to `initial` and runs `command` in a child that a kill ends at its
    // step `nth` (as endProcessAtStep counts them); whether the kill left a journal there, that is
    // came inside a batch after its commit (an export's record of itself in the style file, a
    // change of one file, comes past its batch).
    bool killedLeavingAJournal(size_t nth, const std::vector<std::string>& command, const std::string& styleFolder,
                               const std::map<std::string, std::string>& initial) const {
        restoreFolder(styleFolder, initial);
        const TempDir notes;
        const int status = inChildProcess([&] {
            endProcessAtStep(static_cast<int>(nth), notes / "step");
            runCommand(command);
        });
        EXPECT_EQ(status, kEndedAtStep) << "the command was not ended at its step " << nth;
        return status == kEndedAtStep && std::filesystem::exists(styleFolder + "/.kestrium/journal");
    }

    // Runs the export, the import, the set and the copy of the style in the directory `name`, in
    // that order; what went wrong, "" when every one exited 0 (and, where `warning` is given, said
    // it on standard error).
    std::string runCommands(const std::string& name, const std::string& warning = {}) const {
        const std::string style = name + "/Refinery/Standard";
        const std::vector<std::vector<std::string>> commands = {
            {"export", style},
            {"import", style, legacyStyle(), "--log", install.dir() / (name + "-import.log")},
            {"set", style, "Drawing.Controls.IsoScale", "50"},
            {"styles", "copy", style, "Copy"},
        };
        std::string failures;
        for (const auto& command : commands) {
            const auto run = runCommand(command);
            if (run.status != 0)
                failures += command.front() + " exited " + std::to_string(run.status) + ": " + run.out + run.err + "\n";
            else if (!warning.empty() && run.err.find(warning) == std::string::npos)
                failures += command.front() + " did not warn \"" + warning + "\": " + run.out + run.err + "\n";
        }
        return failures;
    }

    // The files the commands leave in a style folder: the new template and the generator files,
    // in the style and in its copy.
    static void expectTheNewFiles(const std::string& folder) {
        for (const std::string style : {"Standard", "Copy"}) {
            SCOPED_TRACE(style);
            const std::string styleFolder = folder + "/ref/" + style;
            EXPECT_EQ(readBytes(styleFolder + "/Legacy.dxf"), "legacy frame");
            const std::string styleFile = readBytes(styleFolder + "/" + style + ".xml");
            EXPECT_NE(styleFile.find(R"(TemplateFile="$STYLE$\Legacy.dxf")"), std::string::npos) << styleFile;
            EXPECT_NE(styleFile.find(R"(IsoScale="50")"), std::string::npos) << styleFile;
            EXPECT_TRUE(std::filesystem::is_regular_file(styleFolder + "/Standard.opl"));
            EXPECT_TRUE(std::filesystem::is_regular_file(styleFolder + "/vortan.fls"));
        }
        EXPECT_FALSE(std::filesystem::exists(folder + "/ref/Copy/Standard.xml"));
        EXPECT_NE(readBytes(folder + "/ProjectList.xml").find(R"(<STYLE Name="Copy"/>)"), std::string::npos);
    }

    // A tree as treeSnapshot gives it, with every mention of the folder `from` in what the files
    // hold made `to`, and, with `bits` false, without permission bits (which exFAT does not keep).
    static std::map<std::string, std::string> treeAs(const std::string& folder, const std::string& from, const std::string& to,
                                                     bool bits = true) {
        auto tree = treeSnapshot(folder);
        for (auto& [path, shown] : tree) {
            shown = text::replaceAll(shown, from, to);
            if (!bits) shown = shown.substr(shown.find(' ') + 1);
        }
        return tree;
    }

    TestInstall install;
};

}  // namespace kestrium::test
