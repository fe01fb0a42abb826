#pragma once
#include <CLI/CLI.hpp>

#include <string>

namespace app {

/// `--help` for a player: each option with its argument's name, its description wrapped to the terminal's
/// usual 80 columns and its default, without the parser's own validator and exclusion notes.
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter();
    std::string make_option_opts(const CLI::Option* opt) const override;
    std::string make_option_desc(const CLI::Option* opt) const override;
    std::string make_footer(const CLI::App* app) const override;
};

/// `text` broken at spaces into lines of at most `width` characters, joined by newlines.
std::string WrapWords(const std::string& text, size_t width);

}  // namespace app
