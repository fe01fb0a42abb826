#pragma once
#include "common/GameBinary.h"
#include "common/ProcessStateGuard.h"
#include "content/GameContent.h"

#include "platform/core/Log.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

/// What a run of build/game left: its exit code and its standard output (with standard error when asked).
struct BinaryRun {
    int exitCode = -1;
    std::string out;
};

/// Standard error is dropped, or mixed into the output when `withErrors`.
inline BinaryRun RunGameBinary(const std::string& args, bool withErrors = false) {
    const GameBinaryRun run = RunGameProcess(args + (withErrors ? " 2>&1" : " 2>/dev/null"));
    return {run.code, run.out};
}

/// A copy of the real content folder in a temporary directory, to break one field at a time.
class ContentCopy {
public:
    ContentCopy() {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
                ("stackwood-content-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_dir);
        std::filesystem::copy(content::DefaultContentDir(), m_dir, std::filesystem::copy_options::recursive);
    }
    ~ContentCopy() { std::filesystem::remove_all(m_dir); }
    ContentCopy(const ContentCopy&) = delete;
    ContentCopy& operator=(const ContentCopy&) = delete;

    std::string dir() const { return m_dir.string(); }

    nlohmann::json Read(const std::string& file) const {
        std::ifstream in(m_dir / file);
        return nlohmann::json::parse(in);
    }
    void Write(const std::string& file, const nlohmann::json& j) const {
        std::ofstream out(m_dir / file);
        out << j.dump(1);
    }
    void WriteText(const std::string& file, const std::string& text) const {
        std::ofstream out(m_dir / file);
        out << text;
    }
    /// Sets the value at a JSON pointer ("/rows/0/maxStairNr") of one file.
    void Patch(const std::string& file, const std::string& pointer, const nlohmann::json& value) const {
        nlohmann::json j = Read(file);
        j[nlohmann::json::json_pointer(pointer)] = value;
        Write(file, j);
    }

private:
    std::filesystem::path m_dir;
};

/// An in-memory store and a quiet log for each test.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::SetEcho(false);
    }
    void TearDown() override { platform::Store::SetCurrent(std::move(m_previous)); }

private:
    std::unique_ptr<platform::Store> m_previous;
};
