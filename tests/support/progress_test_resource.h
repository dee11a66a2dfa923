// Resource ids of the tests' own dialogs beside the programs' dialog 103.
#pragma once

// Dialog 103 without its progress bar: the window must end at once and start no worker.
#define IDD_PROGRESS_WITHOUT_BAR 203
