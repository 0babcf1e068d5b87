// The importer's tests: a started object model with the style "Std", a catalogue and keyword map
// of the test's own, a folder for the legacy files, and the log of the last call.
#pragma once

#include "import/clsImport.h"
#include "repository/StyleFixture.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrium::test {

class ImportTestBase : public StyleTestBase {
protected:
    // `rows`: catalogue rows beside the style tests' own; `keywordMap`: the ImportSettings.xml;
    // `otherStyles`: further empty styles of the project beside "Std".
    ImportTestBase(const std::string& rows, const std::string& keywordMap, const std::vector<std::string>& otherStyles = {}) {
        install.writeCatalogue(catalogueRows() + rows);
        writeBytes(install.dataFolder() + "/ImportSettings.xml", keywordMap);
        std::string entries = "<STYLE Name=\"Std\"/>";
        for (const auto& name : otherStyles) entries += "<STYLE Name=\"" + name + "\"/>";
        writePlant(entries);
        writeStyle("Std", styleFile(""));
        for (const auto& name : otherStyles) writeStyle(name, styleFile(""));
        styles = startStyles();
        style = styleNamed("Std");
        legacy = install.dir() / "legacy";
        std::filesystem::create_directories(legacy);
    }

    std::shared_ptr<Style> styleNamed(const std::string& name) const {
        auto found = styles->Item(Variant(name));
        found->ReadStyle();
        return found;
    }

    // The log without its first line, which holds the date and time.
    std::string logBody() const {
        const std::string text = readBytes(logPath);
        return text.substr(text.find("\r\n") + 2);
    }

    // What a log that is still being written holds: its temporary beside its name ("" for none).
    std::string logSoFar() const {
        const std::filesystem::path log(logPath);
        for (const auto& entry : std::filesystem::directory_iterator(log.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(log.filename().string() + ".rad") && name.ends_with(".tmp")) return readBytes(entry.path());
        }
        return {};
    }

    clsImport& importer(const std::string& file, const std::shared_ptr<Style>& target = {}) {
        imp = std::make_unique<clsImport>();
        imp->setTargetStyle(target ? target : style);
        imp->setLogFile(logPath);
        imp->setStyleFile(file);
        return *imp;
    }

    std::shared_ptr<Styles> styles;
    std::shared_ptr<Style> style;
    std::string legacy;
    std::string logPath = install.dir() / "import.log";
    std::unique_ptr<clsImport> imp;
};

}  // namespace kestrium::test
