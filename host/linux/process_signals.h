#pragma once

// Set up once at start-up, before any file is written. Under a file-size limit (ulimit -f) the
// system ends a process that writes past the limit with SIGXFSZ; ignored, the write fails with
// EFBIG instead, and the register reports a full disk as it does for any other write.
void ignoreFileSizeSignal();
