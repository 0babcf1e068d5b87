// Set-up shared by the benchmark programs: a whole installation in a temporary folder with a
// generated catalogue, and the environment pointing at it. Benchmarks do not link the test
// support library, so this is header-only.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrium::bench {

// A figure measured side by side in one run, reported with its goal: the counter `name` and beside
// it "`name`_goal", the highest value the figure may reach. bench/run.sh's summary shows every
// counter that has a goal beside it, with the goal and whether the run met it.
inline void reportAgainstGoal(benchmark::State& state, const std::string& name, double value, double goal) {
    state.counters[name] = value;
    state.counters[name + "_goal"] = goal;
}

// Processor time of the whole process so far, in seconds: steadier than the wall clock on a
// machine that other work keeps busy.
inline double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The write system calls (write, writev, pwrite and their kind) that this process has made so far,
// as the kernel counts them for it: a figure no tracing program has to be installed or allowed
// for. -1 where the system keeps no such count.
inline double processWriteCalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    double count = 0;
    while (io >> name >> count)
        if (name == "syscw:") return count;
    return -1;
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Replaces `path` with `bytes` durably: a temporary file in the same folder, fsync, rename over
// the target, fsync of the folder so that the rename itself is on disk.
inline void writeDurably(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot create " + temporary);
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced || std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path);
    const int folder = ::open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The sample data lies beside the sample catalogue in the source tree.
inline std::filesystem::path sampleDataFolder() {
    return std::filesystem::path(KESTRIUM_SCHEMA_SQL).parent_path().parent_path();
}

// One directory with the project "Plant" and, for each name (the first is "Standard"), a style
// holding a copy of the sample style, with the files and output folders it names. Returns the
// first style's folder.
inline std::string writeSampleStyle(const std::string& root, const std::string& appData, const std::string& dataFolder,
                                    const std::vector<std::string>& styles = {"Standard"}) {
    const std::string dir = root + "/iso";
    writeFile(appData + "/IsoDirList.xml",
              "<TALVORIN-ISODIRLIST><ISODIR><NAME>Iso</NAME><PATH>" + dir + "</PATH></ISODIR></TALVORIN-ISODIRLIST>");
    std::string entries;
    for (const std::string& name : styles) entries += "<STYLE Name=\"" + name + "\"/>";
    writeFile(dir + "/ProjectList.xml",
              "<TALVORIN-PROJECTLIST><PROJECT Name=\"Plant\" Directory=\"plant\">" + entries + "</PROJECT></TALVORIN-PROJECTLIST>");
    writeFile(dir + "/plant/Plant_Data.xml",
              "<PROJECT-DATA><ProjectAppList Source=\"Bench\"/><WeldGaps/><ElbowConversion/>"
              "<ProjectAccess AccessRights=\"Write\"/></PROJECT-DATA>");
    // Each style folder gets the sample style's folder whole: its style file under the style's
    // name, beside the templates and sketches it names.
    const std::filesystem::path sample = sampleDataFolder() / "isodir/Refinery/Standard";
    for (const std::string& name : styles) {
        const std::string style = dir + "/plant/" + name;
        std::filesystem::create_directories(style);
        std::filesystem::copy(sample, style, std::filesystem::copy_options::recursive);
        if (name != "Standard") std::filesystem::rename(style + "/Standard.xml", style + "/" + name + ".xml");
        for (const char* output : {"Messages", "Reports", "Drawings"})
            std::filesystem::create_directories(style + "/" + output);
    }
    writeFile(dataFolder + "/Fontstd.fif", "! fonts\r\n1 Standard\r\n");
    writeFile(dir + "/plant/PipelineAttributes.txt", "PIPELINE-REFERENCE\r\n");
    return dir + "/plant/" + styles.front();
}

class BenchInstall {
public:
    BenchInstall() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrium-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        root_ = pattern;
        std::filesystem::create_directories(dataFolder());
        std::filesystem::create_directories(root_ + "/allusers");
        for (const auto& [name, value] : variables()) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        use();
    }
    ~BenchInstall() {
        for (const auto& [name, old] : saved_) {
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    BenchInstall(const BenchInstall&) = delete;
    BenchInstall& operator=(const BenchInstall&) = delete;

    // Points the environment at this installation again, after another one was made or used.
    void use() const {
        for (const auto& [name, value] : variables()) setenv(name.c_str(), value.c_str(), 1);
    }

    const std::string& root() const { return root_; }
    std::string dataFolder() const { return root_ + "/component/Data"; }

    // The catalogue schema plus `rowsSql`.
    void writeCatalogue(const std::string& rowsSql) const {
        std::ifstream schemaFile(KESTRIUM_SCHEMA_SQL);
        std::stringstream schema;
        schema << schemaFile.rdbuf();
        std::string path = dataFolder() + "/SysConfig.mdb";
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        std::string script = "BEGIN;" + schema.str() + rowsSql + "COMMIT;";
        char* error = nullptr;
        int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
        std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK) throw std::runtime_error("catalogue SQL failed: " + message);
    }

    // The rows of the sample catalogue (every SQL file beside the schema, in name order), for a
    // benchmark that must do what a read or an export does in a real installation: without the
    // rows a style's settings refer to, every look-up would take its failure path instead.
    static std::string sampleCatalogueRows() {
        const std::filesystem::path schema(KESTRIUM_SCHEMA_SQL);
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(schema.parent_path()))
            if (entry.path().extension() == ".sql" && entry.path() != schema) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        std::string sql;
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream rows;
            rows << in.rdbuf();
            sql += rows.str();
        }
        return sql;
    }

    // `count` Validation rows of mixed kinds: ranges, option lists and unchecked texts.
    static std::string validationRows(int count) {
        std::string sql;
        for (int i = 0; i < count; ++i) {
            std::string id = "Section" + std::to_string(i % 37) + ".Object" + std::to_string(i) + ".Setting";
            switch (i % 3) {
            case 0:
                sql += "INSERT INTO Validation (AttributeName, Description, DataType, Factor, OptionSwitch, "
                       "Position, MinValue, MaxValue, CanValidate) VALUES ('" + id + "', 'A range', 'Single', 1, " +
                       std::to_string(1 + i % 140) + ", '1', 0, 99.9, 1);";
                break;
            case 1:
                sql += "INSERT INTO Validation (AttributeName, Description, DataType, Factor, OptionSwitch, "
                       "Position, ValidValues, ValueMapping, MinValue, MaxValue, CanValidate) VALUES ('" + id +
                       "', 'A list', 'String', 1, " + std::to_string(1 + i % 140) +
                       ", '2', 'YES\\NO\\MAYBE', '1\\2\\3', 0, 0, 1);";
                break;
            default:
                sql += "INSERT INTO Validation (AttributeName, Description, DataType, Factor, OptionSwitch, "
                       "Position, CanValidate) VALUES ('" + id + "', 'A text', 'String', 1, 0, '', 0);";
            }
        }
        return sql;
    }

private:
    std::vector<std::pair<std::string, std::string>> variables() const {
        return {{"KESTRIUM_COMPONENT_DIR", root_ + "/component"},
                {"KESTRIUM_REGISTRY", root_ + "/registry.ini"},
                {"ALLUSERSPROFILE", root_ + "/allusers"},
                {"TEMP", root_}};
    }

    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// What an import of the exported sample style needs: the sample catalogue with `extraRows`, the
// shipped keyword map, and the sample style under each name. Returns the first style's folder.
inline std::string writeSampleImportInstall(const BenchInstall& install, const std::string& extraRows,
                                            const std::vector<std::string>& styles) {
    install.writeCatalogue(BenchInstall::sampleCatalogueRows() + extraRows);
    writeFile(install.dataFolder() + "/ImportSettings.xml", readFile((sampleDataFolder() / "ImportSettings.xml").string()));
    return writeSampleStyle(install.root() + "/repository", install.root() + "/allusers/Application Data/Morvane",
                            install.dataFolder(), styles);
}

}  // namespace kestrium::bench
