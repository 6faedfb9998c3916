// Strings, resource names, the program's path and the shell's path trimming.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/internal.h"

LPCSTR MAKEINTRESOURCE(int id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(id)));
}

bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

namespace platform {

int ResourceNumber(LPCSTR name) {
  if (name == nullptr) return -1;
  if (IS_INTRESOURCE(name)) return static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
  // "#123" names resource 123, as the resource compiler's string form does.
  if (name[0] == '#' && name[1] != '\0') {
    int value = 0;
    for (const char* p = name + 1; *p != '\0'; ++p) {
      if (*p < '0' || *p > '9' || value > 0xFFFF) return -1;
      value = value * 10 + (*p - '0');
    }
    return value <= 0xFFFF ? value : -1;
  }
  return -1;
}

}  // namespace platform

// --- CString --------------------------------------------------------------------------------

CString::CString(LPCSTR text) : m_text(text != nullptr ? text : "") {}

CString& CString::operator=(LPCSTR text) {
  m_text = text != nullptr ? text : "";
  return *this;
}

CString CString::Right(int nCount) const {
  const int count = std::clamp(nCount, 0, GetLength());
  return CString(m_text.substr(static_cast<std::size_t>(GetLength() - count)).c_str());
}

CString& CString::operator+=(LPCSTR text) {
  if (text != nullptr) m_text += text;
  return *this;
}

CString operator+(const CString& a, LPCSTR b) {
  CString result(a);
  result += b;
  return result;
}

bool operator==(const CString& a, LPCSTR b) { return a.m_text == (b != nullptr ? b : ""); }

BOOL CString::LoadString(UINT nID) {
  const platform::StringResource* found =
      platform::FindStringResource(platform::CurrentModule(), static_cast<int>(nID));
  if (found == nullptr || found->text == nullptr) {
    m_text.clear();
    return FALSE;
  }
  m_text = found->text;
  return TRUE;
}

LPSTR CString::GetBuffer(int nMinBufLength) {
  const std::size_t wanted = static_cast<std::size_t>(std::max(nMinBufLength, 0));
  if (m_text.size() < wanted) m_text.resize(wanted, '\0');
  return m_text.data();
}

void CString::ReleaseBuffer(int nNewLength) {
  std::size_t length = 0;
  if (nNewLength < 0) {
    length = std::strlen(m_text.c_str());
  } else {
    length = std::min(static_cast<std::size_t>(nNewLength), m_text.size());
  }
  m_text.resize(length);
}

// --- Kernel and shell -------------------------------------------------------------------------

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (lpFilename == nullptr || nSize == 0) return 0;
  if (hModule != nullptr && hModule != AfxGetInstanceHandle()) {
    lpFilename[0] = '\0';
    return 0;
  }
  std::string path(4096, '\0');
  ssize_t length = 0;
  for (;;) {
    length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) {
      lpFilename[0] = '\0';
      return 0;
    }
    if (static_cast<std::size_t>(length) < path.size()) break;
    path.resize(path.size() * 2);
  }
  path.resize(static_cast<std::size_t>(length));
  if (path.size() >= nSize) {
    // Too long for the buffer: as much as fits, terminated, and the buffer's size returned.
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

BOOL PathRemoveFileSpecA(LPSTR pszPath) {
  if (pszPath == nullptr) return FALSE;
  // A leading separator is the root and stays; so does a second one, as Windows keeps the
  // two of a network path.
  char* start = pszPath;
  if (*start == '/') ++start;
  if (*start == '/') ++start;
  char* cut = start;  // where the last component begins, or its separator
  for (char* p = start; *p != '\0'; ++p) {
    if (*p == '/') cut = p;
  }
  if (*cut == '\0') return FALSE;
  *cut = '\0';
  return TRUE;
}
