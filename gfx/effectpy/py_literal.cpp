/*
 * Turns a text into a PyLiteral tree with the literal_eval function of an embedded Python
 * interpreter. ReadPyLiteral checks the size, has StartPython run once, takes the interpreter
 * lock, parses the text and hands the result to Convert, which copies it node by node into plain
 * C++ values. No Python object outlives the call except the literal_eval reference in
 * g_literalEval. ErrorText turns a pending Python exception into the caller's error string.
 */
#include "gfx/effectpy/py_literal.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <mutex>

namespace {

// Literal trees deeper than this are refused while converting.
constexpr int kMaxDepth = 64;

// Set once by StartPython and kept for the life of the process; null after startup means failure,
// with the reason in g_startError.
PyObject* g_literalEval = nullptr;
std::string g_startError;

void StartPython() {
    PyStatus status;
#ifdef YX_PY_MALLOC
    // The allocator can only be chosen before the interpreter exists, so this pre-initialisation
    // must come ahead of the PyConfig steps.
    PyPreConfig pre;
    PyPreConfig_InitIsolatedConfig(&pre);
    pre.allocator = PYMEM_ALLOCATOR_MALLOC;
    status = Py_PreInitialize(&pre);
    if (PyStatus_Exception(status)) {
        g_startError = "Python pre-initialisation failed";
        return;
    }
#endif
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.site_import = 0;
    config.install_signal_handlers = 0;
    config.write_bytecode = 0;
    config.parse_argv = 0;
    config.user_site_directory = 0;
    status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        g_startError = "Python initialisation failed";
        return;
    }
    PyObject* ast = PyImport_ImportModule("ast");
    if (ast) {
        g_literalEval = PyObject_GetAttrString(ast, "literal_eval");
        Py_DECREF(ast);
    }
    if (!g_literalEval) {
        PyErr_Clear();
        g_startError = "Python's literal reader is not available";
    }
    // Other threads may read later; the interpreter's lock is taken per call.
    PyEval_SaveThread();
}

// Needs the interpreter lock and takes the pending exception with it, leaving none set. Gives the
// exception's type name plus at most 120 bytes of its message, or "not a literal" when there is no
// exception.
std::string ErrorText() {
    PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    std::string text = "not a literal";
    if (type) {
        if (PyObject* name = PyObject_GetAttrString(type, "__name__")) {
            if (const char* n = PyUnicode_AsUTF8(name)) text = n;
            Py_DECREF(name);
        }
    }
    if (value) {
        if (PyObject* s = PyObject_Str(value)) {
            if (const char* m = PyUnicode_AsUTF8(s)) {
                std::string message = m;
                if (message.size() > 120) message.resize(120);
                text += ": " + message;
            }
            Py_DECREF(s);
        }
    }
    PyErr_Clear();
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(trace);
    return text;
}

bool Convert(PyObject* o, PyLiteral& out, int depth, std::string& error) {
    // The outermost value has depth 0, so a value at depth 64 still converts and one at 65 is
    // refused.
    if (depth > kMaxDepth) {
        error = "nested too deeply";
        return false;
    }
    if (o == Py_None) {
        out.kind = PyLiteral::kNone;
    } else if (PyLong_Check(o)) {
        int overflow = 0;
        out.i = PyLong_AsLongLongAndOverflow(o, &overflow);
        // -1 is both a valid integer and the error return, so only a pending exception tells them
        // apart.
        if (overflow || (out.i == -1 && PyErr_Occurred())) {
            PyErr_Clear();
            error = "integer out of range";
            return false;
        }
        out.kind = PyLiteral::kInt;
    } else if (PyFloat_Check(o)) {
        out.f = PyFloat_AsDouble(o);
        out.kind = PyLiteral::kFloat;
    } else if (PyUnicode_Check(o)) {
        // Latin-1 back to bytes gives the file's own (GBK) bytes.
        PyObject* b = PyUnicode_AsLatin1String(o);
        if (!b) {
            error = ErrorText();
            return false;
        }
        out.s.assign(PyBytes_AsString(b), static_cast<size_t>(PyBytes_Size(b)));
        Py_DECREF(b);
        out.kind = PyLiteral::kStr;
    } else if (PyTuple_Check(o) || PyList_Check(o)) {
        const bool tuple = PyTuple_Check(o);
        const Py_ssize_t n = tuple ? PyTuple_Size(o) : PyList_Size(o);
        out.kind = tuple ? PyLiteral::kTuple : PyLiteral::kList;
        out.items.resize(static_cast<size_t>(n));
        for (Py_ssize_t k = 0; k < n; ++k) {
            // Both calls lend a reference that the container owns, so item must not be released.
            PyObject* item = tuple ? PyTuple_GetItem(o, k) : PyList_GetItem(o, k);
            if (!Convert(item, out.items[static_cast<size_t>(k)], depth + 1, error)) return false;
        }
    } else {
        // Dicts, sets, bytes and other values that literal_eval accepts end up here without
        // failing the read, so callers must check kind.
        out.kind = PyLiteral::kOther;
    }
    return true;
}

}  // namespace

bool ReadPyLiteral(std::string_view text, PyLiteral& out, std::string& error) {
    out = PyLiteral{};
    if (text.size() > kPyLiteralMaxText) {
        error = "text larger than 256 KiB";
        return false;
    }
    static std::once_flag started;
    // A failed start is not tried again: later calls find g_literalEval still null and report the
    // same g_startError.
    std::call_once(started, StartPython);
    if (!g_literalEval) {
        error = g_startError;
        return false;
    }
    PyGILState_STATE gil = PyGILState_Ensure();
    bool ok = false;
    PyObject* source = PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
    if (!source) {
        error = ErrorText();
    } else {
        PyObject* value = PyObject_CallOneArg(g_literalEval, source);
        Py_DECREF(source);
        if (!value) {
            error = ErrorText();
        } else {
            ok = Convert(value, out, 0, error);
            Py_DECREF(value);
        }
    }
    PyGILState_Release(gil);
    // Convert may stop halfway through a tuple, so the partial tree is dropped.
    if (!ok) out = PyLiteral{};
    return ok;
}
