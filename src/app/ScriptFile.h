#pragma once
#include <memory>
#include <string>
#include <utility>

namespace app {

/// The file `--record` writes its script to. The script goes into a temporary file beside it, which takes
/// the file's name only once the whole script is written and on the disk: the file is then either the whole
/// script or what it was before, never a script cut short by a full disk. A path that is not a regular file
/// (a pipe, a terminal, /dev/stdout) is written directly.
class ScriptFile {
public:
    /// Opens the file, or says in `error` why it cannot be written (before any race is played).
    static std::unique_ptr<ScriptFile> Open(const std::string& path, std::string& error);
    /// Removes the temporary file of a script that was never committed.
    ~ScriptFile();
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    /// Writes `text` and puts it in place; false with the reason in `error`, the temporary file removed.
    bool Commit(const std::string& text, std::string& error);

    /// The temporary file the script is written to; empty when the path is written directly.
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    ScriptFile(std::string path, std::string temporary, int fd)
        : m_path(std::move(path)), m_temporary(std::move(temporary)), m_fd(fd) {}

    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
};

}  // namespace app
