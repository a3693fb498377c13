/*
 * Shows the shell's folder-picking open dialog through COM and turns its result into ANSI text.
 * ComPtr releases each interface when the function leaves, on every early return as well;
 * TakeString copies and frees the strings the shell allocates.
 */
#include "shell/win32/FolderDialog.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "shell/win32/WideText.h"

namespace ktrb {

namespace {

// Releases a COM interface at the end of its scope.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr()
    {
        // Copying is deleted, so each acquired interface is released once.
        if (pointer_ != nullptr) pointer_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* operator->() const { return pointer_; }
    Interface* Get() const { return pointer_; }
    Interface** Out() { return &pointer_; }

private:
    Interface* pointer_ = nullptr;
};

std::wstring TakeString(PWSTR text)
{
    // The text is copied before CoTaskMemFree; a null pointer gives an empty text.
    std::wstring result = text != nullptr ? text : L"";
    CoTaskMemFree(text);
    return result;
}

}  // namespace

std::string ChooseFolderDialog(HWND owner, const std::string& title, const std::string& startDir)
{
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.Out()))))
        return {};
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The dialog's own options are kept and folder picking is added; FOS_NOCHANGEDIR leaves the
    // process's current directory as it was.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    dialog->SetTitle(WideFromAnsi(title).c_str());
    ComPtr<IShellItem> start;
    // Without a start folder, or with one that cannot be parsed, the dialog opens where it
    // chooses.
    if (!startDir.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(WideFromAnsi(startDir).c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(start.Out()))))
        dialog->SetFolder(start.Get());
    if (FAILED(dialog->Show(owner))) return {};  // cancelled
    ComPtr<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.Out()))) return {};
    PWSTR text = nullptr;
    if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &text))) return AnsiFromWide(TakeString(text));
    if (SUCCEEDED(chosen->GetDisplayName(SIGDN_NORMALDISPLAY, &text))) return AnsiFromWide(TakeString(text));
    return {};
}

}  // namespace ktrb
