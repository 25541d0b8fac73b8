#pragma once
// Running script handlers of UI events in the UI's script host.
#include <cstddef>
#include <string>

#include "ui/widget/ui_event_args.h"

class ScriptHost;
class WIDGET;
class ScriptTable;

// Evaluates the handler expression (compiled once per host), stores it in the
// global "tmpfunc", sets "tmpfunc_ret" to -1 and, when it names something,
// calls it with the arguments and stores the result in "tmpfunc_ret". The
// result truncated to an integer; -1 when the expression is nil, fails, the
// call raises an error, or it gives no number.
int RunUiHandler(ScriptHost& host, const std::string& expression, const UiEventArgs& args);
// The same as one statement with the arguments as Lua source text (a valid
// argument list); for callers whose arguments are already script text.
int RunUiHandlerText(ScriptHost& host, const std::string& expression, const std::string& argText);
// Runs "tmpfunc_ret2 = <expression>;" and returns the global as an integer;
// -1 when it fails or gives no number.
int EvalScriptExpression(ScriptHost& host, const std::string& expression);
// Drops the compiled handlers (when the host goes away).
void ForgetUiHandlers();
// How many compiled handlers are kept (at most a few thousand).
size_t CachedUiHandlerCount();
// Binds every name of the event-name list (screens bind their screen events).
void LoadAllEvents(WIDGET& widget, const ScriptTable& table);
