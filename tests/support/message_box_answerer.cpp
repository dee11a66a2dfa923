#include "message_box_answerer.h"

#include <chrono>

#include "dialog_user.h"

namespace {

void Answer(BoxAnswerer* answerer)
{
    while (!answerer->stop.load()) {
        std::string caption;
        HWND box = FindMessageBox(&caption);
        if (box == NULL) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        ShownBox shown = {caption, MessageBoxText(box), MessageBoxOwner(box), MessageBoxType(box)};
        {
            std::lock_guard<std::mutex> guard(answerer->lock);
            answerer->boxes.push_back(shown);
        }
        if (answerer->beforeAnswer)
            answerer->beforeAnswer(box);
        PressOk(box);
        while (IsWindow(box) && !answerer->stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

void StartBoxAnswerer(BoxAnswerer* answerer)
{
    answerer->stop.store(false);
    answerer->thread = std::thread(Answer, answerer);
}

std::vector<ShownBox> StopBoxAnswerer(BoxAnswerer* answerer)
{
    answerer->stop.store(true);
    if (answerer->thread.joinable())
        answerer->thread.join();
    std::lock_guard<std::mutex> guard(answerer->lock);
    return answerer->boxes;
}
