// Routines on zero-terminated text, working in place in the caller's buffer.
#pragma once

#include <cstdint>

uint32_t StringLength(const char* s);
uint32_t FindChar(const char* s, char c);
uint32_t CountChar(const char* s, char c);
void DeleteChars(char* s, uint32_t position, uint32_t n);
void InsertChars(char* s, uint32_t position, uint32_t n, char c);
void TrimLeft(char* s);
void TrimRight(char* s);
void Trim(char* s);
void StripQuotes(char* s);
