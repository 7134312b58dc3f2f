/*
 * A ring buffer of keys; an extended key leaves it with its 0, while its scan code waits in
 * owedScan_.
 */
#include "platform/key_buffer.h"

bool KeyBuffer::Push(KeyEntry key) {
  if (count_ == Capacity) return false;
  entries_[(head_ + count_) % Capacity] = key;
  ++count_;
  return true;
}

bool KeyBuffer::HasCode() const { return scanOwed_ || count_ > 0; }

uint8_t KeyBuffer::TakeCode() {
  // Goes before any queued key, so the pair stays together.
  if (scanOwed_) {
    scanOwed_ = false;
    return owedScan_;
  }
  if (count_ == 0) return 0;
  KeyEntry key = entries_[head_];
  head_ = (head_ + 1) % Capacity;
  --count_;
  if (!key.Extended) return key.Code;
  scanOwed_ = true;
  owedScan_ = key.Code;
  return 0;
}

void KeyBuffer::Clear() {
  head_ = 0;
  count_ = 0;
  scanOwed_ = false;
}
