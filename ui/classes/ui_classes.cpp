/*
 * Ties each widget kind to its script keyword and to a function that makes a widget of that kind,
 * so UI tables can name classes that the loader knows nothing about. One call installs the script
 * API first and then registers the classes. A new class needs its header included here and one
 * line giving its kind constant, keyword and maker; without that line its keyword has no maker
 * from this list.
 */
#include "ui/classes/ui_classes.h"

#include "ui/classes/bars.h"
#include "ui/classes/buttons.h"
#include "ui/classes/combo_box.h"
#include "ui/classes/container.h"
#include "ui/classes/edit.h"
#include "ui/classes/key_edit.h"
#include "ui/classes/label.h"
#include "ui/classes/list_box.h"
#include "ui/classes/multi_edit.h"
#include "ui/classes/picker.h"
#include "ui/classes/rich_edit.h"
#include "ui/classes/state_buttons.h"
#include "ui/classes/switcher.h"
#include "ui/classes/tab_win.h"
#include "ui/classes/text_list.h"
#include "ui/classes/tree_ctrl.h"
#include "ui/classes/win_api.h"
#include "ui/widget/ui_loader.h"

void RegisterUiClasses() {
    // The flag is set before any work is done, so a second call returns at once and no class is
    // registered twice.
    static bool done = false;
    if (done) return;
    done = true;
    InstallWinApi();
    // The lambdas capture nothing and run only when a widget is wanted, so registration itself
    // builds none. Each returns a raw new object and keeps no pointer to it; the caller takes it
    // over.
    RegisterWidgetClass(kKindButton, "BUTTON", [] { return new BUTTON; });
    RegisterWidgetClass(kKindSpin, "SPIN", [] { return new SPIN; });
    RegisterWidgetClass(kKindCheck, "CHECK", [] { return new CHECK; });
    RegisterWidgetClass(kKindLabel, "LABEL", [] { return new LABEL; });
    RegisterWidgetClass(kKindEdit, "EDIT", [] { return new EDIT; });
    RegisterWidgetClass(kKindTabWin, "TABWIN", [] { return new TABWIN; });
    RegisterWidgetClass(kKindChangeBar, "CHANGEBAR", [] { return new CHANGEBAR; });
    RegisterWidgetClass(kKindPicLabel, "PICLABEL", [] { return new PICLABEL; });
    RegisterWidgetClass(kKindScrollBar, "SCROLLBAR", [] { return new SCROLLBAR; });
    RegisterWidgetClass(kKindProgressBar, "PROGRESSBAR", [] { return new PROGRESSBAR; });
    RegisterWidgetClass(kKindListBase, "LISTBASE", [] { return new LISTBASE; });
    RegisterWidgetClass(kKindListBox, "LISTBOX", [] { return new LISTBOX; });
    RegisterWidgetClass(kKindListFile, "LISTFILE", [] { return new LISTFILE; });
    RegisterWidgetClass(kKindTextList, "TEXTLIST", [] { return new TEXTLIST; });
    RegisterWidgetClass(kKindTreeCtrl, "TREECTRL", [] { return new TREECTRL; });
    RegisterWidgetClass(kKindComboBox, "COMBOBOX", [] { return new COMBOBOX; });
    RegisterWidgetClass(kKindRichEdit, "RICHEDIT", [] { return new RICHEDIT; });
    RegisterWidgetClass(kKindMultiEdit, "MULTIEDIT", [] { return new MULTIEDIT; });
    RegisterWidgetClass(kKindContainer, "CONTAINER", [] { return new CONTAINER; });
    RegisterWidgetClass(kKindWidgetList, "WIDGETLIST", [] { return new WIDGETLIST; });
    RegisterWidgetClass(kKindSwitcher, "SWITCHER", [] { return new SWITCHER; });
    RegisterWidgetClass(kKindShaper, "SHAPER", [] { return new SHAPER; });
    RegisterWidgetClass(kKindTabList, "TABLIST", [] { return new TABLIST; });
    RegisterWidgetClass(kKindKeyEdit, "KEYEDIT", [] { return new KEYEDIT; });
    RegisterWidgetClass(kKindPicker, "PICKER", [] { return new PICKER; });
}
