#pragma once

// Makes the drawings of assets/ available as resources (":/assets/images/...",
// ":/assets/icons/..."). Needed once by code that links the shell statically
// (tests); the application library has them from the start.
void initShellAssets();
