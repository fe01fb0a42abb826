// Every screen of the game laid out on every window shape a player may have: a phone, a small phone, a
// landscape window, a full-screen desktop and a tall phone. No two shown buttons overlap, every shown button
// and text stays on the screen, every text fits inside its own box as the renderer draws it, and nothing
// drawn later (a button, a picture) covers a text that is not its own.
#include "economy/SkinHolder.h"
#include "presentation/ScreensFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"

#include <functional>
#include <sstream>

namespace {

struct WindowShape {
    float width, height;
};

constexpr WindowShape kShapes[] = {{540, 960}, {300, 533}, {960, 540}, {1920, 1080}, {1080, 2400}};
constexpr float kSlack = 0.5f;  // pixels of rounding allowed at an edge

std::string Describe(const platform::PixelRect& r) {
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return s.str();
}

bool Overlap(const platform::PixelRect& a, const platform::PixelRect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > kSlack && h > kSlack;
}

bool IsUnder(const platform::GameObject& o, const platform::GameObject& root) {
    for (const platform::Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

/// Where the lines of a label are drawn in its box, as the renderer places them.
platform::PixelRect TextRect(const platform::PixelRect& box, platform::Vec2 block,
                             platform::TextAlignment a) {
    const int row = static_cast<int>(a) / 3, col = static_cast<int>(a) % 3;
    const float x = col == 0   ? box.x
                    : col == 1 ? box.x + (box.width - block.x) / 2
                               : box.x + box.width - block.x;
    const float top = row == 0   ? box.y + box.height
                      : row == 1 ? box.y + (box.height + block.y) / 2
                                 : box.y + block.y;
    return {x, top - block.y, block.x, block.y};
}

bool Inside(const platform::PixelRect& inner, const platform::PixelRect& outer) {
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack &&
           inner.y + inner.height <= outer.y + outer.height + kSlack;
}

class LayoutTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_metrics.Open(error)) << error;
    }

    std::vector<platform::GameObject*> Shown() {
        std::vector<platform::GameObject*> out;
        std::function<void(platform::GameObject&)> visit = [&](platform::GameObject& o) {
            if (!o.activeInHierarchy()) return;
            out.push_back(&o);
            for (platform::GameObject* child : o.transform().children())
                if (child) visit(*child);
        };
        for (platform::GameObject* root : scene->RootObjects())
            if (root) visit(*root);
        return out;
    }

    /// Checks the screen as it is now on every window shape.
    void CheckEveryShape(const std::string& screen, bool hasButtons = true) {
        for (const WindowShape& shape : kShapes) {
            SCOPED_TRACE(screen + " at " + std::to_string(static_cast<int>(shape.width)) + " x " +
                         std::to_string(static_cast<int>(shape.height)));
            const platform::PixelRect whole{0, 0, shape.width, shape.height};
            std::vector<std::pair<std::string, platform::PixelRect>> buttons;
            struct Text {
                const platform::GameObject* owner;
                platform::PixelRect drawn;
            };
            std::vector<Text> textsBelow;  // drawn so far, so under what comes next
            int texts = 0;
            for (platform::GameObject* o : Shown()) {
                const auto* rect = o->GetComponent<platform::UIRect>();
                if (!rect) continue;
                const platform::PixelRect r = rect->ScreenRect(shape.width, shape.height);
                const auto* image = o->GetComponent<platform::Image>();
                const auto* button = o->GetComponent<platform::Button>();
                if ((image && image->enabled() && image->color.a > 0.05f) || button)
                    for (const Text& t : textsBelow)
                        if (!IsUnder(*o, *t.owner) && !IsUnder(*t.owner, *o)) {
                            EXPECT_FALSE(Overlap(r, t.drawn))
                                << o->name << " " << Describe(r) << " covers the text of " << t.owner->name
                                << " " << Describe(t.drawn);
                        }
                if (button && button->enabled() && button->interactable) {
                    EXPECT_TRUE(Inside(r, whole)) << o->name << " leaves the screen: " << Describe(r);
                    for (const auto& [name, other] : buttons)
                        EXPECT_FALSE(Overlap(r, other))
                            << o->name << " " << Describe(r) << " covers " << name << " " << Describe(other);
                    buttons.emplace_back(o->name, r);
                }
                const auto* label = o->GetComponent<platform::Label>();
                if (!label || !label->enabled() || label->text.empty()) continue;
                ++texts;
                const float em = label->fontSize * ScaleOf(*o, shape);
                const platform::Vec2 block = m_metrics.BlockSize(label->text, em);
                EXPECT_LE(block.x, r.width + kSlack) << o->name << " \"" << label->text << "\" is " << block.x
                                                     << " px wide in a box of " << r.width;
                EXPECT_LE(block.y, r.height + kSlack) << o->name << " \"" << label->text << "\" is "
                                                      << block.y << " px high in a box of " << r.height;
                EXPECT_TRUE(Inside(r, whole)) << o->name << " leaves the screen: " << Describe(r);
                textsBelow.push_back({o, TextRect(r, block, label->alignment)});
            }
            if (hasButtons) {
                EXPECT_FALSE(buttons.empty()) << "a screen without a button to go on with";
            }
            EXPECT_GT(texts, 0);
        }
    }

    /// Pixels per canvas unit of the canvas an element is drawn on.
    static float ScaleOf(const platform::GameObject& o, const WindowShape& shape) {
        const platform::Canvas* outer = nullptr;
        for (const platform::Transform* t = &o.transform(); t; t = t->parent())
            if (const auto* c = t->gameObject().GetComponent<platform::Canvas>()) outer = c;
        return outer ? outer->ScaleFactor(shape.width, shape.height) : 1.0f;
    }

    platform::TextMetrics m_metrics;
};

TEST_F(LayoutTest, EveryScreenFitsEveryWindowShape) {
    // Long numbers where the game writes numbers: a high level, a big coin total and a rich run.
    store().SetInt(GameManager::SAVED_LEVEL, 998);
    store().SetInt(CoinManager::PPK_TOTALCURRENCY, 99999);
    Load();
    CheckEveryShape("start");
    ui().SettingsEnable();
    Frames(1);
    CheckEveryShape("settings");
    ASSERT_TRUE(Tap("ResetBtn"));
    Frames(1);
    CheckEveryShape("the question before a reset");
    ui().SettingsDisable();
    ui().ShopEnable();
    Frames(1);
    CheckEveryShape("shop");
    for (auto& slot : shop().skinH) store().SetInt(slot->Skin_Name, 1);
    shop().RefreshOnOpen();
    Frames(1);
    CheckEveryShape("shop with every skin owned");
    ui().ShopDisable();
    ui().StartGame();
    Frames(1);
    CheckEveryShape("race", false);
    ui().player->Score = 999;
    ui().GameOver(true);
    Frames(1);
    CheckEveryShape("results of a win");
    ui().GameOver(false);
    Frames(1);
    CheckEveryShape("results of a loss");
    ui().ClaimCoinsBtn();
    Frames(1);
    CheckEveryShape("results once claimed");
}

}  // namespace
