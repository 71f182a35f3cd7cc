// The crypto source's word list: 1,626 English words, ended by a null entry.
#include "sources/scenes/crypto/crypto.h"

const char* const crypto_word_list[] = {
#include "crypto_words.inc"
    nullptr};
