#include "message_box_answerer.h"

#include <chrono>

#ifndef _WIN32
#include "layer/automation.h"
#endif

namespace {

const char* const CAPTIONS[] = {"Fehler", "Warnung", "Information", "Zusammenfassung"};

#ifdef _WIN32
// Windows: a message box is a dialog of class #32770 with its text in control 0xFFFF. Only this
// process's boxes count: other programs under the same Wine server may show boxes too.
struct BoxSearch {
    std::string caption;
    HWND found;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM parameter)
{
    BoxSearch* search = reinterpret_cast<BoxSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = "";
    GetClassNameA(window, className, sizeof(className));
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || std::string(className) != "#32770")
        return TRUE;
    char text[256] = "";
    GetWindowTextA(window, text, sizeof(text));
    for (const char* candidate : CAPTIONS) {
        if (std::string(text) == candidate) {
            search->caption = candidate;
            search->found = window;
            return FALSE;
        }
    }
    return TRUE;
}

HWND FindBox(std::string* caption)
{
    BoxSearch search = {"", NULL};
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
    *caption = search.caption;
    return search.found;
}

HWND BoxOwner(HWND box)
{
    return GetWindow(box, GW_OWNER);
}

UINT BoxType(HWND box)
{
    (void)box;
    return 0;
}

// Sent, not posted: Wine's box loop notices a posted command only on its next wake-up.
void PressOk(HWND box)
{
    SendMessageA(box, WM_COMMAND, IDOK, 0);
}

#else
// The layer: message boxes are the windows with a message box type, found through automation.
HWND FindBox(std::string* caption)
{
    for (HWND window : LayerTopLevelWindows()) {
        if (LayerMessageBoxType(window) == 0)
            continue;
        std::string text = LayerWindowText(window);
        for (const char* candidate : CAPTIONS) {
            if (text == candidate) {
                *caption = candidate;
                return window;
            }
        }
    }
    return NULL;
}

HWND BoxOwner(HWND box)
{
    (void)box;
    return NULL;
}

UINT BoxType(HWND box)
{
    return LayerMessageBoxType(box);
}

void PressOk(HWND box)
{
    LayerPressKey(box, LAYER_KEY_ENTER);
}

#endif

// On both platforms the box shows its text in control 0xFFFF.
std::string BoxText(HWND box)
{
    char text[1024] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    return text;
}

bool BoxGone(HWND box)
{
    return !IsWindow(box);
}

void Answer(BoxAnswerer* answerer)
{
    while (!answerer->stop.load()) {
        std::string caption;
        HWND box = FindBox(&caption);
        if (box == NULL) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        ShownBox shown = {caption, BoxText(box), BoxOwner(box), BoxType(box)};
        {
            std::lock_guard<std::mutex> guard(answerer->lock);
            answerer->boxes.push_back(shown);
        }
        if (answerer->beforeAnswer)
            answerer->beforeAnswer(box);
        PressOk(box);
        while (!BoxGone(box) && !answerer->stop.load())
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
