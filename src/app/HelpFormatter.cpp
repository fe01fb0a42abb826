/*
 * Adjusts the CLI11 help output to fit an 80-column terminal, wrapping descriptions and the footer
 * with one shared word wrapper.
 */
#include "app/HelpFormatter.h"

#include <sstream>

namespace app {
namespace {

constexpr size_t kNameColumn = 26;
constexpr size_t kLineWidth = 80;

}  // namespace

HelpFormatter::HelpFormatter() { column_width(kNameColumn); }

std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
    // A type size of 0 marks a flag, which takes no argument to name.
    if (opt->get_type_size() == 0) return {};
    // The argument's own name, without the ":VALIDATOR" texts the parser appends to it.
    std::string name = opt->get_type_name();
    if (size_t colon = name.find(':'); colon != std::string::npos) name.resize(colon);
    return name.empty() ? std::string() : " " + name;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* opt) const {
    std::string text = opt->get_description();
    if (!opt->get_default_str().empty()) text += " (default: " + opt->get_default_str() + ")";
    // Descriptions start after the name column, which leaves them 80 - 26 = 54 characters a line.
    return WrapWords(text, kLineWidth - kNameColumn);
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
    if (app->get_footer().empty()) return {};
    return WrapWords(app->get_footer(), kLineWidth) + "\n";
}

// Any run of whitespace, newlines included, becomes one space or one line break. A word longer
// than `width` stays whole on a line of its own.
std::string WrapWords(const std::string& text, size_t width) {
    std::istringstream words(text);
    std::string out, line, word;
    while (words >> word) {
        // The 1 is the joining space: at width 10, a line of 6 takes a word of 3 but not one of 4.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line;
}

}  // namespace app
