// Resource ids of the progress window (dialog 103), shared by the split and the assemble program.
#pragma once

#define IDD_PROGRESS 103
#define IDC_PROGRESS_BAR 1005
#define IDC_PROGRESS_TEXT 1006
