#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "radio/WriteUi.h"

namespace ktrb::test {

// A WriteUi that writes down what the write shows and asks, one line per
// call, and answers the message boxes from a queue (then: OK for "Ok ?",
// Cancel for "Problem on COM port"). A write that keeps asking fails the
// test and is answered Cancel, so that it ends.
class RecordingUi : public WriteUi {
public:
    static constexpr std::size_t kMostBoxes = 20;  // more than any test asks

    struct Box {
        std::string message;
        std::uint8_t kind;
        std::uint16_t buttons;
        std::int32_t x;
        std::int32_t y;
    };

    std::vector<std::string> events;  // every call but the progress positions
    std::vector<std::int32_t> lamps;  // SetLamp codes in order
    std::vector<std::string> texts;   // Label1 texts in order
    std::vector<Box> boxes;
    std::vector<std::string> errors;  // ShowError messages
    std::vector<AttemptFailure> failures;
    std::int32_t progressMaximum = -1;
    std::int32_t progressPosition = -1;
    int progressWindowsShown = 0;
    bool mainWindowEnabled = true;
    bool progressWindowExists = false;
    std::deque<int> answers;                // answers for the next boxes
    std::function<void(const Box&)> onAsk;  // runs before a box is answered
    std::function<void(std::int32_t)> onPosition;

    void SetMainWindowEnabled(bool enabled) override
    {
        mainWindowEnabled = enabled;
        events.push_back(enabled ? "enable" : "disable");
    }
    void SetLamp(std::int32_t code) override
    {
        lamps.push_back(code);
        events.push_back("lamp " + std::to_string(code));
    }
    void SetInstruction(const std::string& text) override
    {
        texts.push_back(text);
        events.push_back("text");
    }
    void ShowProgressWindow(const std::string& caption) override
    {
        ++progressWindowsShown;
        progressWindowExists = true;
        events.push_back("show window " + caption);
    }
    void HideProgressWindow() override { events.push_back("hide window"); }
    void DestroyProgressWindow() override
    {
        progressWindowExists = false;
        events.push_back("destroy window");
    }
    void PrepareProgressBar() override { events.push_back("prepare bar"); }
    void SetProgressMaximum(std::int32_t lastBlock) override
    {
        progressMaximum = lastBlock;
        events.push_back("bar maximum " + std::to_string(lastBlock));
    }
    void SetProgressPosition(std::int32_t block) override
    {
        progressPosition = block;
        if (onPosition) onPosition(block);
    }
    void HideProgressBar() override { events.push_back("hide bar"); }
    ScreenPoint MainWindowOrigin() const override { return {100, 40}; }
    int AskUserAt(const std::string& message, std::uint8_t kind, std::uint16_t buttons, std::int32_t x,
                  std::int32_t y) override
    {
        Box box{message, kind, buttons, x, y};
        boxes.push_back(box);
        events.push_back("ask " + message);
        if (boxes.size() > kMostBoxes) {
            ADD_FAILURE() << "the write keeps asking: box " << boxes.size() << ", \"" << message << "\"";
            return kResultCancel;
        }
        if (onAsk) onAsk(box);
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return message == "Ok ?" ? kResultOk : kResultCancel;
    }
    void ShowError(const std::string& message) override
    {
        errors.push_back(message);
        events.push_back("error");
    }
    void AttemptFailed(const AttemptFailure& failure) override
    {
        failures.push_back(failure);
        events.push_back("failed " + failure.step);
    }
};

}  // namespace ktrb::test
