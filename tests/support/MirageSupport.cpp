/*
 * Win32 helpers for tests of the display window. Settings are written to and read from the key
 * that DisplayDevice opens, and cleared by deleting that key's tree. The display is found among
 * the calling thread's windows by its class, and a client area is copied into a Picture through a
 * 32-bit DIB section. Text can be rendered off screen with the same font construction and compared
 * against that copy. Dialogs and menus opened on this thread are answered by a CBT hook and a
 * timer, which reach the one active ModalAnswer through the file-level current pointer. That
 * ModalAnswer must therefore exist before the call that opens the dialog.
 */
#include "MirageSupport.h"

#include <cstring>
#include <string>

#include "lumora/Host.h"
#include "lumora/DisplayDevice.h"

namespace lumora::test {

namespace {

std::string ProfileSubkey()
{
    char where[512] = {};
    DescribeSettingsLocation(where, sizeof where);
    const std::string path = where;
    const std::string root = "HKEY_CURRENT_USER\\";
    // The text location starts with the root's name; removing it leaves the subkey that
    // RegDeleteTreeA needs under HKEY_CURRENT_USER, e.g. "HKEY_CURRENT_USER\A\B" becomes "A\B".
    return path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : path;
}

BOOL CALLBACK FindMirage(HWND window, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // The class name is read into 16 bytes, at most 15 characters. Returning FALSE stops the
    // enumeration at the first match, whose handle is written through found.
    if (std::string(name) != "MIRAGE") return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// A font as the display builds it from its settings (and italic, as the font
// dialog can choose).
HFONT MakeFont(HDC dc, const char* face, int points, bool bold, bool italic)
{
    LOGFONTA font = {};
    // A negative height asks for a character height, converted from points at the device's dpi: 12
    // points at 96 dpi gives -MulDiv(12, 96, 72) = -16.
    font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfWeight = bold ? FW_BOLD : 0;
    font.lfItalic = italic ? 1 : 0;
    lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

// A 32-bit top-down DIB section of the picture's size, and its pixels read
// into the picture (0x00RRGGBB to COLORREF's 0x00BBGGRR).
HBITMAP MakeDib(HDC dc, const Picture& picture, void** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    // A negative height makes the DIB top-down, so the first row of bits is the top row of the
    // picture.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

void ReadPixels(Picture& picture, const void* bits)
{
    // GdiFlush makes GDI's batched drawing reach the bits before they are read.
    GdiFlush();
    const auto* pixel = static_cast<const DWORD*>(bits);
    picture.pixels.clear();
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels.push_back(RGB((pixel[i] >> 16) & 0xFF, (pixel[i] >> 8) & 0xFF, pixel[i] & 0xFF));
}

}  // namespace

void Store(const StoredSettings& settings)
{
    HKEY key = DisplayDevice::GetSettingsKey();
    for (const StoredSetting& s : settings) {
        // Each setting is written according to the type its variant holds: an int, or else a
        // string.
        if (const int* number = std::get_if<int>(&s.value))
            DisplayDevice::SetSettingInt(key, s.name, *number);
        else
            DisplayDevice::SetSettingString(key, s.name, std::get<std::string>(s.value).c_str());
    }
    DisplayDevice::CloseSettingsKey(key);
}

void ClearSettings() { RegDeleteTreeA(HKEY_CURRENT_USER, ProfileSubkey().c_str()); }

bool StoredInt(const char* name, int& value)
{
    HKEY key = DisplayDevice::GetSettingsKey();
    const bool found = DisplayDevice::GetSettingInt(key, name, value) != 0;
    DisplayDevice::CloseSettingsKey(key);
    return found;
}

std::string StoredString(const char* name)
{
    char text[256] = {};
    HKEY key = DisplayDevice::GetSettingsKey();
    // text starts zeroed and is returned as read; the 256-byte buffer bounds the result.
    DisplayDevice::GetSettingString(key, name, text, sizeof text);
    DisplayDevice::CloseSettingsKey(key);
    return text;
}

void Pump(int ms) { WaitMs(ms); }

HWND FindDisplayWindow()
{
    HWND found = nullptr;
    // Only windows of the calling thread are searched, so the display must have been created on
    // the test's own thread.
    EnumThreadWindows(GetCurrentThreadId(), FindMirage, reinterpret_cast<LPARAM>(&found));
    return found;
}

Cell MeasureCell(const char* face, int points, bool bold, bool italic)
{
    HDC dc = GetDC(nullptr);
    HFONT handle = MakeFont(dc, face, points, bold, italic);
    HGDIOBJ old = SelectObject(dc, handle);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(handle);
    ReleaseDC(nullptr, dc);
    // The cell is the average character width and the line height with external leading. The third
    // value is true when TMPF_FIXED_PITCH is clear, which GDI uses to mark a fixed-pitch font.
    return {metrics.tmAveCharWidth, metrics.tmHeight + metrics.tmExternalLeading,
            (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0};
}

Picture Picture::Of(HWND window)
{
    Picture picture;
    RECT client;
    // A null window or a failed GetClientRect returns the Picture as default-constructed.
    if (window == nullptr || !GetClientRect(window, &client)) return picture;
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    picture.width = client.right;
    picture.height = client.bottom;
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    HBITMAP dib = MakeDib(memory, picture, &bits);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, picture.width, picture.height, windowDc, 0, 0, SRCCOPY);
    ReadPixels(picture, bits);
    // The old bitmap is selected back before the DIB is deleted, because GDI does not delete a
    // bitmap still selected into a DC.
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return picture;
}

int Picture::Count(COLORREF color, const RECT& r) const
{
    int n = 0;
    // The rectangle is half-open and clipped to the picture; for example, {0, 0, 3, 2} covers 6
    // pixels.
    for (int y = r.top; y < r.bottom && y < height; ++y)
        for (int x = r.left; x < r.right && x < width; ++x) n += At(x, y) == color;
    return n;
}

int Picture::CountOutside(COLORREF color, const RECT& r) const
{
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // This uses the same half-open test as Count, so the rectangle's right column and
            // bottom row count as outside.
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            n += !inside && At(x, y) == color;
        }
    return n;
}

OwnerWindow::OwnerWindow()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "MirageTestOwner";
    RegisterClassA(&windowClass);  // fails harmlessly the second time
    // The window has no WS_VISIBLE, so it exists without being shown.
    handle = CreateWindowExA(0, "MirageTestOwner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
}

OwnerWindow::~OwnerWindow()
{
    // IsWindow guards against a window that was never created or has already been destroyed.
    if (IsWindow(handle)) DestroyWindow(handle);
}

}  // namespace lumora::test

namespace lumora::test {

namespace {
// The hook and timer callbacks carry no pointer of their own, so they reach the active ModalAnswer
// through this; only one can answer at a time.
ModalAnswer* current = nullptr;
constexpr UINT_PTR kAnswerTimer = 0x4D49;

bool IsClass(HWND window, const char* name)
{
    char text[32] = {};
    GetClassNameA(window, text, sizeof text);
    return std::string(text) == name;
}

// Types text into a control as a person would: the dialog hears the change.
void Type(HWND dialog, int id, const char* text)
{
    HWND control = GetDlgItem(dialog, id);
    SetWindowTextA(control, text);
    // EN_UPDATE and then EN_CHANGE are sent, in the order an edit control sends them as text is
    // typed.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), reinterpret_cast<LPARAM>(control));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(control));
}

// Picks an entry of a list, or types the text where the list has no such entry.
void Pick(HWND dialog, int id, const char* text)
{
    HWND combo = GetDlgItem(dialog, id);
    const LRESULT index =
        SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    if (index != CB_ERR) {
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    } else {
        // When no entry matches, the selection is cleared, the text is placed in the combo's edit
        // field, and the notification for an edited field follows.
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetWindowTextA(combo, text);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
    }
}
}  // namespace

ModalAnswer::ModalAnswer(std::function<void(HWND)> answer_) : answer(std::move(answer_))
{
    current = this;
    // The hook is limited to the current thread, so only dialogs and menus created on this thread
    // are answered.
    hook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
}

ModalAnswer::~ModalAnswer()
{
    UnhookWindowsHookEx(hook);
    KillTimer(nullptr, kAnswerTimer);
    current = nullptr;
}

LRESULT CALLBACK ModalAnswer::OnCbt(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && current != nullptr) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // "#32770" is the system's dialog class and "#32768" its menu class.
        if (IsClass(window, "#32770") || IsClass(window, "#32768")) {
            current->pending = window;
            ++current->seen;
            // HCBT_CREATEWND arrives before the window is created and filled. The 100 ms timer
            // lets the answer run later from the message loop, once the controls exist.
            SetTimer(nullptr, kAnswerTimer, 100, OnTimer);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK ModalAnswer::OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer fires once; later windows arm it again from the hook.
    KillTimer(nullptr, id);
    if (current == nullptr || current->pending == nullptr) return;
    HWND window = current->pending;
    // pending is cleared before the answer runs, so a window the answer itself opens is recorded
    // anew.
    current->pending = nullptr;
    current->answer(window);
}

void ModalAnswer::Cancel(HWND window)
{
    if (IsClass(window, "#32768"))
        EndMenu();
    else
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
}

std::function<void(HWND)> ModalAnswer::ChooseFont(const char* face, const char* style, const char* size)
{
    // [=] copies the three pointers, not the strings, so the caller's strings must outlive the
    // dialog's answer.
    return [=](HWND dialog) {
        Pick(dialog, 0x470, face);   // the face list
        Pick(dialog, 0x471, style);  // the style list
        Pick(dialog, 0x472, size);   // the size list
        // OK is posted, so it is handled after the selection messages that Pick has already sent.
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
}

std::function<void(HWND)> ModalAnswer::ChooseColor(COLORREF color)
{
    return [=](HWND dialog) {
        const int ids[3] = {706, 707, 708};  // the red, green and blue fields
        // Each part is typed in decimal, e.g. RGB(255, 128, 0) types "255", "128" and "0".
        const int parts[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
        for (int i = 0; i < 3; ++i) Type(dialog, ids[i], std::to_string(parts[i]).c_str());
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
}

MenuSeen RightClick(HWND window, int x, int y, bool& shown)
{
    MenuSeen seen;
    ModalAnswer answer([&](HWND menuWindow) {
        // Every item of the popup is recorded by position: its text, its id and whether it is
        // checked.
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, 0x01E1, 0, 0));  // MN_GETHMENU
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            seen.items.emplace_back(text);
            seen.ids.push_back(GetMenuItemID(menu, i));
            seen.checked.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0);
        }
        // Ending the menu lets its tracking loop, and so the WM_CONTEXTMENU handler, return.
        EndMenu();
    });
    // SendMessage returns only after the handler and any menu loop it starts have finished; x and
    // y go in as WM_CONTEXTMENU's screen position.
    SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(x, y));
    // The hook's count of dialogs and menus created during the message tells whether a menu
    // appeared.
    shown = answer.Seen() > 0;
    return seen;
}

Picture Render(const char* face, int points, bool bold, bool italic, const char* text, COLORREF textColor,
               COLORREF backColor)
{
    const Cell cell = MeasureCell(face, points, bold, italic);
    const int length = static_cast<int>(std::strlen(text));
    Picture picture;
    // The width is one cell per character: an 8-pixel cell and "abc" give 24 pixels.
    picture.width = cell.width * length;
    picture.height = cell.height;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = MakeDib(memory, picture, &bits);
    HGDIOBJ oldBitmap = SelectObject(memory, dib);
    // The font is built against the screen DC's dpi, as in MeasureCell, so its size matches the
    // measured cell.
    HFONT font = MakeFont(screen, face, points, bold, italic);
    HGDIOBJ oldFont = SelectObject(memory, font);
    SetTextColor(memory, textColor);
    SetBkColor(memory, backColor);
    RECT box = {0, 0, picture.width, picture.height};
    // DT_NOPREFIX keeps an '&' as a character. The DC's default opaque background fills behind the
    // text with backColor.
    DrawTextA(memory, text, length, &box, DT_NOPREFIX | DT_SINGLELINE);
    // The pixels are read while the DIB is still selected, before the cleanup below.
    ReadPixels(picture, bits);
    SelectObject(memory, oldFont);
    DeleteObject(font);
    SelectObject(memory, oldBitmap);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

}  // namespace lumora::test
