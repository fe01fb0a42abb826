/*
 * Checks the text form of an input script both ways. One test writes a filled script to a stream
 * and reads it back, comparing numbers without tolerance; the other feeds broken texts to Read and
 * looks for a telling piece of each message. The form is one JSON object per line: a header first,
 * then stick and button lines. On a refusal Read returns a result that tests false and leaves the
 * reason in the string passed to it.
 */
#include "app/InputScript.h"

#include <gtest/gtest.h>

#include <sstream>

using app::InputScript;

TEST(InputScript, RoundTripsExactly) {
    InputScript s;
    s.level = 12;
    s.frameTime = 0.02;
    s.solo = true;
    // Floats such as 0.70710677f lose bits when written with few digits, so they show up a writer
    // that rounds. The steps 0, 3, 9 rise because stick lines out of step order are refused.
    s.sticks = {{0, 0, 0}, {3, 0.70710677f, -0.70710677f}, {9, 1e-3f, 1.0f}};
    // Needed as well as the sticks: a script whose lines hold no StartGame tap is refused at its
    // end.
    s.buttons = {{1, "StartGame"}};
    std::stringstream io;
    s.Write(io);
    std::string error;
    auto back = InputScript::Read(io, error);
    // An assert, not an expect, since the checks below read through the result.
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->level, 12);
    EXPECT_EQ(back->frameTime, 0.02);
    EXPECT_TRUE(back->solo);
    ASSERT_EQ(back->sticks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back->sticks[i].step, s.sticks[i].step);
        EXPECT_EQ(back->sticks[i].x, s.sticks[i].x) << "floats must come back bit for bit";
        EXPECT_EQ(back->sticks[i].y, s.sticks[i].y);
    }
    ASSERT_EQ(back->buttons.size(), 1u);
    EXPECT_EQ(back->buttons[0].name, "StartGame");
}

TEST(InputScript, BrokenScriptsNameTheLineAndTheFault) {
    const std::string head = "{\"input_script\": 1, \"level\": 3, \"frame_time\": 0.02}\n";
    struct Case {
        std::string text;
        std::string mentions;
    };
    const Case cases[] = {
        {"", "empty"},
        {"not json\n", "line 1"},
        {"{\"step\": 1, \"x\": 0, \"y\": 0}\n", "header"},
        {"{\"input_script\": 2, \"level\": 3, \"frame_time\": 0.02}\n", "version"},
        {"{\"input_script\": 1, \"level\": 0, \"frame_time\": 0.02}\n", "level"},
        {"{\"input_script\": 1, \"level\": 3, \"frame_time\": 9}\n", "frame_time"},
        {head + "{\"step\": -1, \"x\": 0, \"y\": 0}\n", "line 2"},
        {head + "{\"step\": 1, \"x\": 3, \"y\": 0}\n", "-1..1"},
        {head + "{\"step\": 5, \"x\": 0, \"y\": 0}\n{\"step\": 2, \"x\": 0, \"y\": 0}\n", "step order"},
        // Each line against the one before it, not against the first.
        {head + "{\"step\": 0, \"x\": 0, \"y\": 0}\n{\"step\": 10, \"x\": 1, \"y\": 0}\n"
                "{\"step\": 5, \"x\": 0, \"y\": 1}\n{\"frame\": 1, \"button\": \"StartGame\"}\n",
         "line 4: stick lines must come in step order"},
        {head + "{\"frame\": 0, \"button\": \"StartGame\"}\n{\"frame\": 10, \"button\": \"Reload\"}\n"
                "{\"frame\": 5, \"button\": \"StartGame\"}\n",
         "line 4: button lines must come in frame order"},
        {head + "{\"step\": 1, \"x\": 0.5, \"x\": 0, \"y\": 0}\n", "line 2: the key \"x\" is given twice"},
        {"{\"input_script\": 1, \"level\": 3, \"level\": 9, \"frame_time\": 0.02}\n",
         "line 1: the key \"level\" is given twice"},
        {head + "{\"frame\": 1}\n", "button"},
        {head + "{\"what\": 1}\n", "neither"},
        {"{\"input_script\": 1, \"level\": 3, \"frame_time\": 0.02, \"solo\": 1}\n",
         "\"solo\" must be true or false"},
        {"{\"input_script\": 1, \"level\": 3.5, \"frame_time\": 0.02}\n", "\"level\""},
        {"{\"input_script\": true, \"level\": 3, \"frame_time\": 0.02}\n", "\"input_script\""},
        {head + "{\"step\": 1, \"x\": null, \"y\": 0}\n", "line 2: \"x\" must be a finite number"},
        {head + "{\"step\": 1, \"x\": 0, \"y\": 1e999}\n", "line 2: holds a number too large to be finite"},
        {head + "{\"step\": 1, \"x\": 0}\n", "needs \"y\""},
        {head + "{\"frame\": 1, \"button\": \"Jump\"}\n", "line 2: \"button\": \"Jump\" is not a button"},
        {head + "{\"frame\": 1, \"button\": [\"StartGame\"]}\n", "\"button\" must be a text"},
        {head + "{\"step\": 1, \"x\": 0.5, \"y\": 0}\n{\"frame\": 1, \"button\": \"Reload\"}\n",
         "ends without a \"StartGame\" tap"},
        {head + std::string(5000, ' ') + "{}\n", "line 2: longer than 4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        std::string error;
        EXPECT_FALSE(InputScript::Read(in, error));
        // A piece of the message is enough, so the wording around it may change. An error left
        // empty fails too, as no piece is found in it.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}
