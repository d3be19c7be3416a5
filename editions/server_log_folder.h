// FileMaker Server's own log folder, where the server edition's trace log
// goes: on Linux FileMaker Server keeps its logs under /opt.
#pragma once

#ifdef __APPLE__
#define BRISVANE_SERVER_LOG_FOLDER "/Library/FileMaker Server/Logs"
#else
#define BRISVANE_SERVER_LOG_FOLDER "/opt/FileMaker/FileMaker Server/Logs"
#endif
