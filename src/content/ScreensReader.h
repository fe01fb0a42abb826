#pragma once
#include "content/ScreensContent.h"

#include <string>
#include <string_view>
#include <vector>

namespace content {

struct Content;

/// What a field of a screen component holds; an element wired to it must carry that part.
enum class FieldKind { Object, Label, Image, Shadow, Animator };

struct ScreenField {
    const char* name;
    FieldKind kind;
};

/// The element fields of UIManager and Shop the screens file must wire, and the colours it must give.
const std::vector<ScreenField>& UIManagerFields();
const std::vector<ScreenField>& ShopFields();
const std::vector<std::string>& UIManagerColors();
const std::vector<std::string>& ShopColors();

/// The operations a button may be bound to, "Class.Operation".
const std::vector<std::string>& ScreenOperations();

/// Reads screens.json of `dir` and checks it against itself and the loaded scene and shop (element names,
/// parents, fonts, sprites, operations, wired fields, tap target and text sizes); throws ContentError naming
/// the file and the field.
ScreensDef ReadScreens(const std::string& dir, const Content& loaded);

}  // namespace content
