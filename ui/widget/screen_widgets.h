#pragma once
// SCREEN (one page of the interface), DIALOG (closes itself on OK/Cancel),
// SYSDIALOG (also confirms on a click outside its drag area and cancels on a
// right click) and MESSAGEBOX (the dialog behind the UI's message-box
// service, answering the widget that asked).
#include <map>
#include <string>

#include "ui/widget/ui_loader.h"
#include "ui/widget/widget.h"

class SCREEN : public WIDGET {
public:
    SCREEN() { SetKind(kKindScreen); }
    void LoadEvents(const ScriptTable& table) override;
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
    int OnKeyDown(int key, int flags, int repeat) override;
    void OnInitDone() override;
    void OnDenitDone() override;
};

class DIALOG : public WIDGET {
public:
    DIALOG() { SetKind(kKindDialog); }
    void ResetProperties() override;
    int Notify(int code, intptr_t a, intptr_t b) override;
    int Draw() override;
};

class SYSDIALOG : public DIALOG {
public:
    SYSDIALOG() { SetKind(kKindSysDialog); }
    int HandleMessage(int message, intptr_t wparam, intptr_t lparam) override;
};

class MESSAGEBOX : public DIALOG {
public:
    MESSAGEBOX() { SetKind(kKindMessageBox); }
    void SetProperty(const PropValue& value) override;
    void GetProperty(PropValue& value) override;
    void ResetProperties() override;
    void FireOk() override;
    void FireCancel() override;
    // mode 1 shows, 0 hides, 2 updates a shown box of the same id.
    int Setup(int mode, const char* text, const char* title, int id, WIDGET* sender, int tag);

    int32_t messageId_ = 0;
    std::string messageText_;
    int32_t messageTag_ = 0;
};

void RegisterScreenWidgets(std::map<std::string, WidgetCreator>& registry);
