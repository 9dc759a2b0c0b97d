// Checks that the files of one of the console's libraries include only what that library may use:
// the headers of the library itself and of the libraries it links (directly or through them),
// and the headers of the Qt modules among those links. The table of libraries, their links and
// their files is written by CMake (cmake/Boundaries.cmake); every library's build runs this
// first, so an include across a forbidden edge fails the build with the file and the line.
//
//   yarvo-check-includes --table <file> --library <name> --source-root <dir>
//                        --include-root <dir> --qt-headers <dir> --binary-root <dir>
//                        --stamp <file>
//
// On success it writes the stamp and, beside it, a depfile naming every file it read, so the
// build runs it again when one of them changes.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Library
{
    std::string name;
    fs::path folder; // where relative source paths start
    // Its own links, and those it passes on to its users (not those it links privately).
    std::vector<std::string> links;
    std::vector<std::string> interface;
    std::vector<fs::path> sources;
};

struct Options
{
    fs::path table;
    std::string library;
    fs::path sourceRoot;
    fs::path includeRoot;
    fs::path qtHeaders;
    fs::path binaryRoot;
    fs::path stamp;
};

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ';');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

// The table: blocks of "library <name>", "folder <dir>", "links <a;b;...>",
// "interface <a;b;...>" and "sources <a;b;...>" lines, one block per library.
std::map<std::string, Library> readTable(const fs::path& path)
{
    std::map<std::string, Library> libraries;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read the table " + path.string());
    Library* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value =
            space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "library") {
            current = &libraries[value];
            current->name = value;
        } else if (current && key == "folder") {
            current->folder = value;
        } else if (current && key == "links") {
            current->links = splitList(value);
        } else if (current && key == "interface") {
            // A private link of a static library reaches its users' link line only.
            for (const std::string& link : splitList(value))
                if (link.rfind("$<LINK_ONLY:", 0) != 0)
                    current->interface.push_back(link);
        } else if (current && key == "sources") {
            for (const std::string& source : splitList(value))
                current->sources.push_back(source);
        }
    }
    for (auto& [name, library] : libraries)
        for (fs::path& source : library.sources)
            source = fs::weakly_canonical(library.folder / source);
    return libraries;
}

// What a library's files may use: the library's own links, and what each library reached that
// way passes on to its users. `visit` sees every link, the libraries of the table among them
// once each.
template <typename Visit>
void forEachUsableLink(const std::map<std::string, Library>& libraries, const std::string& start,
                       Visit visit)
{
    std::set<std::string> seen{start};
    std::vector<std::string> pending{start};
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        const Library& library = libraries.at(name);
        for (const std::string& link : name == start ? library.links : library.interface) {
            visit(link);
            if (libraries.count(link) && seen.insert(link).second)
                pending.push_back(link);
        }
    }
}

// The library itself and every library of the table it may use.
std::set<std::string> reachable(const std::map<std::string, Library>& libraries,
                                const std::string& start)
{
    std::set<std::string> reached{start};
    forEachUsableLink(libraries, start, [&](const std::string& link) {
        if (libraries.count(link))
            reached.insert(link);
    });
    return reached;
}

// "QtWidgets" for every "Qt6::Widgets" among the links it may use.
std::set<std::string> qtModules(const std::map<std::string, Library>& libraries,
                                const std::string& start)
{
    const std::string prefix = "Qt6::";
    std::set<std::string> modules;
    forEachUsableLink(libraries, start, [&](const std::string& link) {
        if (link.rfind(prefix, 0) == 0)
            modules.insert("Qt" + link.substr(prefix.size()));
    });
    return modules;
}

// Which Qt module a header belongs to: "QWidget" and "QtWidgets/QWidget" to QtWidgets.
class QtHeaderIndex
{
public:
    explicit QtHeaderIndex(const fs::path& root)
    {
        for (const fs::directory_entry& module : fs::directory_iterator(root)) {
            const std::string name = module.path().filename().string();
            if (!module.is_directory() || name.rfind("Qt", 0) != 0)
                continue;
            m_modules.insert(name);
            for (const fs::directory_entry& header : fs::directory_iterator(module.path()))
                m_moduleOf.emplace(header.path().filename().string(), name);
        }
    }

    std::optional<std::string> moduleOf(const std::string& include) const
    {
        const auto slash = include.find('/');
        if (slash != std::string::npos) {
            const std::string folder = include.substr(0, slash);
            return m_modules.count(folder) ? std::optional(folder) : std::nullopt;
        }
        const auto found = m_moduleOf.find(include);
        return found == m_moduleOf.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::set<std::string> m_modules;
    std::map<std::string, std::string> m_moduleOf;
};

bool isSourceFile(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp";
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    const auto [end, ignored] =
        std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

std::string joined(const std::set<std::string>& names, const std::string& skipped)
{
    std::string text;
    for (const std::string& name : names) {
        if (name == skipped)
            continue;
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "nothing else" : text;
}

class Checker
{
public:
    Checker(const Options& options, std::map<std::string, Library> libraries)
        : m_options(options), m_libraries(std::move(libraries)),
          m_reached(reachable(m_libraries, options.library)),
          m_modules(qtModules(m_libraries, options.library)), m_qtHeaders(options.qtHeaders)
    {
        for (const auto& [name, library] : m_libraries)
            for (const fs::path& source : library.sources)
                m_ownerOf.emplace(source.string(), name);
    }

    // Every own source file, checked; the files read, for the depfile.
    int run(std::vector<fs::path>& read)
    {
        for (const fs::path& source : m_libraries.at(m_options.library).sources) {
            // Files the build generates (moc, resources) are not the library's own writing.
            if (!isSourceFile(source) || !fs::exists(source) ||
                isInside(source, m_options.binaryRoot))
                continue;
            read.push_back(source);
            checkFile(source);
        }
        return m_failures;
    }

private:
    void checkFile(const fs::path& file)
    {
        static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
        std::ifstream in(file);
        int lineNumber = 0;
        for (std::string line; std::getline(in, line);) {
            ++lineNumber;
            if (line.find("include") == std::string::npos)
                continue;
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            const std::string target = match[2];
            if (match[1] == "\"")
                checkHeader(file, lineNumber, target);
            else
                checkQtHeader(file, lineNumber, target);
        }
    }

    std::optional<fs::path> resolve(const fs::path& from, const std::string& target) const
    {
        for (const fs::path& folder : {from.parent_path(), m_options.includeRoot}) {
            const fs::path candidate = folder / target;
            if (fs::exists(candidate))
                return fs::weakly_canonical(candidate);
        }
        return std::nullopt;
    }

    void checkHeader(const fs::path& file, int line, const std::string& target)
    {
        const std::optional<fs::path> header = resolve(file, target);
        if (!header)
            return; // the compiler says what is missing
        const auto owner = m_ownerOf.find(header->string());
        if (owner == m_ownerOf.end()) {
            fail(file, line,
                 "\"" + target +
                     "\" belongs to no library; list it in its folder's CMakeLists.txt");
            return;
        }
        if (m_reached.count(owner->second))
            return;
        fail(file, line,
             "\"" + target + "\" belongs to " + owner->second + ", which " + m_options.library +
                 " may not use (it uses " + joined(m_reached, m_options.library) +
                 "; src/CMakeLists.txt and each folder's CMakeLists.txt say which library links "
                 "which)");
    }

    void checkQtHeader(const fs::path& file, int line, const std::string& target)
    {
        const std::optional<std::string> module = m_qtHeaders.moduleOf(target);
        if (!module || m_modules.count(*module))
            return;
        fail(file, line,
             "<" + target + "> is a header of " + *module + ", which " + m_options.library +
                 " does not link (it links " + joined(m_modules, std::string()) + ")");
    }

    void fail(const fs::path& file, int line, const std::string& message)
    {
        ++m_failures;
        std::cerr << fs::relative(file, m_options.sourceRoot).string() << ':' << line
                  << ": error: " << message << '\n';
    }

    const Options& m_options;
    std::map<std::string, Library> m_libraries;
    std::set<std::string> m_reached;
    std::set<std::string> m_modules;
    QtHeaderIndex m_qtHeaders;
    std::map<std::string, std::string> m_ownerOf;
    int m_failures = 0;
};

std::string escapedForDepfile(const std::string& path)
{
    std::string escaped;
    for (char c : path) {
        if (c == ' ' || c == '#')
            escaped += '\\';
        if (c == '$')
            escaped += '$';
        escaped += c;
    }
    return escaped;
}

void writeStamp(const fs::path& stamp, const std::vector<fs::path>& read)
{
    std::ofstream(stamp) << "checked\n";
    std::ofstream depfile(stamp.string() + ".d");
    depfile << escapedForDepfile(stamp.string()) << ':';
    for (const fs::path& path : read)
        depfile << " \\\n  " << escapedForDepfile(path.string());
    depfile << '\n';
}

std::optional<Options> parseArguments(int argc, char** argv)
{
    Options options;
    const std::map<std::string, fs::path*> paths{{"--table", &options.table},
                                                 {"--source-root", &options.sourceRoot},
                                                 {"--include-root", &options.includeRoot},
                                                 {"--qt-headers", &options.qtHeaders},
                                                 {"--binary-root", &options.binaryRoot},
                                                 {"--stamp", &options.stamp}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--library")
            options.library = argv[i + 1];
        else if (const auto found = paths.find(key); found != paths.end())
            *found->second = argv[i + 1];
        else
            return std::nullopt;
    }
    if (options.library.empty() || options.table.empty() || options.stamp.empty())
        return std::nullopt;
    options.includeRoot = fs::weakly_canonical(options.includeRoot);
    options.binaryRoot = fs::weakly_canonical(options.binaryRoot);
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parseArguments(argc, argv);
    if (!options) {
        std::cerr << "usage: yarvo-check-includes --table <file> --library <name> --source-root "
                     "<dir> --include-root <dir> --qt-headers <dir> --binary-root <dir> --stamp "
                     "<file>\n";
        return 2;
    }
    try {
        std::map<std::string, Library> libraries = readTable(options->table);
        if (!libraries.count(options->library)) {
            std::cerr << options->library << " is not in " << options->table << '\n';
            return 2;
        }
        Checker checker(*options, std::move(libraries));
        std::vector<fs::path> read;
        if (checker.run(read) > 0)
            return 1;
        writeStamp(options->stamp, read);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "yarvo-check-includes: " << error.what() << '\n';
        return 2;
    }
}
