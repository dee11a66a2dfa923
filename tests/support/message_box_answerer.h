// A user on a thread of its own who reads every message box that appears and presses its OK button.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win_api.h"

struct ShownBox {
    std::string caption;
    std::string text;
    HWND owner;  // the owner window where the platform tells it, else null
    UINT type;   // the MB_* flags where the platform tells them, else 0
};

struct BoxAnswerer {
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<ShownBox> boxes;
    // Called with each box before it is answered, on the answering thread.
    std::function<void(HWND box)> beforeAnswer;
};

void StartBoxAnswerer(BoxAnswerer* answerer);
// Stops the answering thread and hands back the boxes seen, in order.
std::vector<ShownBox> StopBoxAnswerer(BoxAnswerer* answerer);
