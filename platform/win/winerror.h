// Result codes: the thread's last error of the kernel's calls, and the
// HRESULT values that the shell and COM calls answer with.
#pragma once

#include <cstdint>

namespace win {

using HRESULT = int32_t;

// Failure codes have the top bit set, so they turn negative once cast to the signed HRESULT.
// S_FALSE is 1 and therefore counts as a success.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003u);
constexpr HRESULT OLE_E_NOCONNECTION = HRESULT(0x80040004u);
constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064u);
constexpr HRESULT DV_E_TYMED = HRESULT(0x80040069u);
constexpr HRESULT DV_E_DVASPECT = HRESULT(0x8004006Bu);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106u);
constexpr HRESULT CLIPBRD_E_CANT_OPEN = HRESULT(0x800401D0u);
constexpr HRESULT CLIPBRD_E_CANT_SET = HRESULT(0x800401D2u);

// A kernel error as an HRESULT (facility 7).
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t code) {
  // Zero needs its own case, because OR-ing in the facility bits would turn success into a
  // failure. Otherwise the low 16 bits are kept: ERROR_ACCESS_DENIED (5) gives 0x80070005, and
  // ERROR_INVALID_PARAMETER (87, 0x57) gives 0x80070057, the same value as E_INVALIDARG.
  return code == 0 ? S_OK : HRESULT((code & 0xFFFF) | 0x80070000u);
}

// Testing the sign lets S_FALSE through as well. A caller that must tell it from S_OK has to
// compare the value itself.
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

// These are plain unsigned codes, not HRESULTs. SUCCEEDED would accept ERROR_ACCESS_DENIED, since
// 5 is not negative, so convert with HRESULT_FROM_WIN32 first.
constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_BAD_FORMAT = 11;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_MORE_DATA = 234;
constexpr uint32_t ERROR_CANTREAD = 1012;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr uint32_t ERROR_CALL_NOT_IMPLEMENTED = 120;

// Per thread, as the kernel keeps it.
void SetLastError(uint32_t code);
uint32_t GetLastError();

}  // namespace win
