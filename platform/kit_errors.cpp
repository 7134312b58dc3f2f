/*
 * Maps the sound kit's result codes to fixed texts; a number outside the enum gets the default
 * text, so the result is never null.
 */
#include "platform/platform.h"

const char* KitErrorMessage(int error) {
  switch (error) {
    case KitOk:
      return "OK";
    case KitErrorOpenFile:
      return "Unable to open file";
    case KitErrorInvalidModule:
      return "Invalid module file";
    case KitErrorOutOfMemory:
      return "Not enough memory";
    case KitErrorDevice:
      return "Sound Device hardware failure";
    case KitErrorTimer:
      return "Timer failure";
    case KitErrorState:
      return "Invalid state";
    default:
      return "Undefined error";
  }
}
