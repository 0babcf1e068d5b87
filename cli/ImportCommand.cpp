// kestrium import DIR/PROJECT/STYLE LEGACY-STYLE-FILE [--log FILE]: fills a style from the
// generator's own legacy style files; kestrium merge DIR/PROJECT/STYLE FRAGMENT.xml [--log FILE]:
// merges an XML style fragment into it. Both print each step as it starts and ends and say where
// the log is. The exit status tells a host what became of the style:
// - 0: everything was applied and the style saved;
// - 3: some lines were refused (logged and passed over), everything else applied and the style
//   saved; the count and the log's path are printed, in the words of the log's last line;
// - 1: a step could not run at all (a file that cannot be read, a keyword map that cannot be
//   loaded), the log could not be written or its path is refused (the library says why); nothing is
//   saved.
// Without --log the log goes to the user's private working folder.
#include "Cli.h"

#include "kestrium/Style.h"
#include "kestrium/StyleImport.h"
#include "kestrium/platform/ComError.h"
#include "kestrium/platform/FileSystem.h"

#include <CLI/CLI.hpp>

#include <utility>

namespace kestrium::cli {
namespace {

constexpr const char* kImportExitStatuses =
    "Exit status: 0 everything applied and the style saved;\n"
    "1 an error (its number, source and text are printed), nothing saved;\n"
    "2 a command line that cannot be understood (printed with the usage);\n"
    "3 some lines of the input were refused (the log lists them), everything else applied and saved.";

struct ImportArguments {
    std::string style;
    std::string file;
    std::string log;
};

// The library judges the log path (a file it keeps, or one the import reads, is refused before
// anything runs) and says why through Outcome(); nothing is printed before the log is open.
void importInto(const std::shared_ptr<Style>& style, const ImportArguments& arguments, bool fragment) {
    std::string log = arguments.log.empty() ? std::string() : fs::absolutePath(arguments.log);
    readStyle(*style);
    if (log.empty()) log = fs::join(StyleImport::PrivateFolder(), style->Name() + (fragment ? "-merge.log" : "-import.log"));
    StyleImport importer(style, fs::absolutePath(arguments.file), log);
    bool started = false;
    const auto start = [&] {
        if (std::exchange(started, true)) return;
        out() << (fragment ? "Merging " : "Importing ") << arguments.file << " into " << arguments.style << "\n";
    };
    importer.setProgress([&](const std::string& text) {
        start();
        out() << text << "\n";
    });
    const bool result = fragment ? importer.ImportStyleFragment() : importer.Import();
    if (!result && !importer.LogWritten()) {
        const std::string what = importer.Outcome().empty() ? "The log " + log + " could not be written" : importer.Outcome();
        raiseComError(1, kHostSource, what + "; nothing was saved");
    }
    start();
    out() << "Log: " << log << "\n";
    if (!result) raiseComError(1, kHostSource, importer.Outcome() + "; nothing was saved. The log: " + log);
    std::string name;
    importer.SaveStyle(name);
    out() << "Saved style " << name << " to " << style->styleFilePath() << "\n";
    for (const std::string& warning : style->SaveWarnings()) err() << "Warning: " << warning << "\n";
    if (importer.RefusedLines() == 0) {
        out() << importer.Outcome() << "\n";
        return;
    }
    err() << importer.Outcome() << "; everything else was saved. The log lists them: " << log << "\n";
    setExitStatus(kRefusedLines);
}

// The reading, the import and the save are one change of the style (Style::changeAsOne).
void runImport(Host& host, const ImportArguments& arguments, bool fragment) {
    auto style = styleAt(host, arguments.style);
    style->changeAsOne([&] { importInto(style, arguments, fragment); });
}

}  // namespace

void addImportCommand(CLI::App& app, Host& host) {
    auto arguments = std::make_shared<ImportArguments>();
    auto* import = app.add_subcommand("import", "Fill a style from the generator's legacy style file "
                                                "(.opt, .idf, .fls, .def or .dat) and the files it names, and save it");
    import->footer(kImportExitStatuses);
    import->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    import->add_option("LEGACY-STYLE-FILE", arguments->file, "The legacy style file")->required();
    import->add_option("--log", arguments->log, "The import log (default: in the user's private working folder); a new file or an earlier "
                                             "log, never a file the library keeps");
    import->callback(guarded([&host, arguments] { runImport(host, *arguments, false); }));

    auto* merge = app.add_subcommand("merge", "Merge an XML style fragment (root StyleFragment) into a style and "
                                              "save it");
    merge->footer(kImportExitStatuses);
    merge->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    merge->add_option("FRAGMENT", arguments->file, "The fragment file")->required();
    merge->add_option("--log", arguments->log, "The merge log (default: in the user's private working folder); a new file or an earlier "
                                            "log, never a file the library keeps");
    merge->callback(guarded([&host, arguments] { runImport(host, *arguments, true); }));
}

}  // namespace kestrium::cli
