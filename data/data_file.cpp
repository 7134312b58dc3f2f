#include "data/data.h"
#include "platform/platform.h"
#include "platform/runtime_error.h"

DataFileState DataFile;

void ResetDataFileState() { DataFile = DataFileState{}; }

void OpenDataFile(const char* name) {
  DataFile.Name = name;
  // The error of the open is dropped on purpose: the first read reports it.
  DataFile.Handle = PlatformOpenFile(name);
}

void ReadDataBlock(void* destination, size_t size) {
  int result = PlatformReadExact(DataFile.Handle, destination, size);
  if (result != 0) RunTimeError(result, DataFile.Name);
}

void CloseDataFile() {
  int result = PlatformCloseFile(DataFile.Handle);
  DataFile.Handle = -1;
  if (result != 0) RunTimeError(result, DataFile.Name);
}
