// kestrium import DIR/PROJECT/STYLE LEGACY-STYLE-FILE [--log FILE]: fills a style from the
// generator's own legacy style files; kestrium merge DIR/PROJECT/STYLE FRAGMENT.xml [--log FILE]:
// merges an XML style fragment into it. Both print each step as it starts and ends, say where the
// log is, save the style when the importer answers True and fail (exit 1) when it answers False.
// Without --log the log goes to the user's private working folder.
#include "cli/Cli.h"

#include "import/clsImport.h"
#include "kestrium/Style.h"
#include "platform/ComError.h"
#include "platform/FileSystem.h"

namespace kestrium::cli {
namespace {

struct Arguments {
    std::string style;
    std::string file;
    std::string log;
};

void runImport(Host& host, const Arguments& arguments, bool fragment) {
    auto style = styleAt(host, arguments.style);
    style->ReadStyle();
    const std::string log = arguments.log.empty()
                                ? fs::join(clsImport::PrivateFolder(), style->Name() + (fragment ? "-merge.log" : "-import.log"))
                                : fs::absolutePath(arguments.log);
    clsImport importer;
    importer.setLogFile(log);
    importer.setTargetStyle(style);
    importer.setStyleFile(fs::absolutePath(arguments.file));
    importer.setProgress([](const std::string& text) { out() << text << "\n"; });
    out() << (fragment ? "Merging " : "Importing ") << arguments.file << " into " << arguments.style << "\n";
    const bool result = fragment ? importer.ImportStyleFragment() : importer.Import();
    out() << "Log: " << log << "\n";
    if (!result)
        raiseComError(1, "kestrium", std::string(fragment ? "The merge" : "The import") +
                                         " did not complete; the log says which step failed: " + log);
    std::string name;
    style->WriteStyle(name);
    out() << "Saved style " << name << " to " << style->styleFilePath() << "\n";
}

}  // namespace

void addImportCommand(CLI::App& app, Host& host) {
    auto arguments = std::make_shared<Arguments>();
    auto* import = app.add_subcommand("import", "Fill a style from the generator's legacy style file "
                                                "(.opt, .idf, .fls, .def or .dat) and the files it names, and save it");
    import->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    import->add_option("LEGACY-STYLE-FILE", arguments->file, "The legacy style file")->required();
    import->add_option("--log", arguments->log, "The import log (default: in the user's private working folder)");
    import->callback(guarded([&host, arguments] { runImport(host, *arguments, false); }));

    auto* merge = app.add_subcommand("merge", "Merge an XML style fragment (root StyleFragment) into a style and "
                                              "save it");
    merge->add_option("DIR/PROJECT/STYLE", arguments->style, "The style")->required();
    merge->add_option("FRAGMENT", arguments->file, "The fragment file")->required();
    merge->add_option("--log", arguments->log, "The merge log (default: in the user's private working folder)");
    merge->callback(guarded([&host, arguments] { runImport(host, *arguments, true); }));
}

}  // namespace kestrium::cli
