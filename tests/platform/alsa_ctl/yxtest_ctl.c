/* A sound card for the tests: an ALSA external control plugin with either a
 * capture-source list ("mux": Mic, Stereo Mix, Line) or separate capture
 * switches ("mixer": Mic, PCM, Line). The values live in a state file named
 * in the configuration, so a test can look at them after the mixer closed. */
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_CONTROLS 3

/* ALSA gets a pointer to ext, and ext.private_data points back to this struct, so the callbacks
   share one heap block that lives until yx_close frees it. */
struct yxtest_ctl {
    snd_ctl_ext_t ext;
    int mux;
    char state[1024];
    /* With the "mixer" layout, values[i] is the state of kSwitches[i], 0 for off and 1 for on. */
    long values[MAX_CONTROLS]; /* mux: values[0] is the selected item */
    /* Bit i stands for key i; with the mux layout just bit 0 is used. */
    unsigned pending;          /* controls changed since the last events were read */
};

static const char* const kMuxItems[] = {"Mic", "Stereo Mix", "Line"};
/* The position here is also the element's key, its index in values and its place in the state
   file, so a reorder changes the meaning of stored files. */
static const char* const kSwitches[] = {"Mic Capture Switch", "PCM Capture Switch", "Line Capture Switch"};

/* Numbers that cannot be read keep their former value: a file holding only "2" sets values[0] and
   leaves the other two alone, and a missing file changes nothing. */
static void load_state(struct yxtest_ctl* c) {
    FILE* f = fopen(c->state, "r");
    if (!f) return;
    for (int i = 0; i < MAX_CONTROLS; ++i)
        if (fscanf(f, "%ld", &c->values[i]) != 1) break;
    fclose(f);
}

/* Rewrites the whole file with all three numbers, so the write callbacks call load_state first;
   otherwise they would put back old values of the controls they don't touch. */
static void save_state(struct yxtest_ctl* c) {
    FILE* f = fopen(c->state, "w");
    if (!f) return;
    fprintf(f, "%ld %ld %ld\n", c->values[0], c->values[1], c->values[2]);
    fclose(f);
}

static void yx_close(snd_ctl_ext_t* ext) { free(ext->private_data); }

static int yx_elem_count(snd_ctl_ext_t* ext) {
    struct yxtest_ctl* c = ext->private_data;
    return c->mux ? 1 : MAX_CONTROLS;
}

static int yx_elem_list(snd_ctl_ext_t* ext, unsigned int offset, snd_ctl_elem_id_t* id) {
    struct yxtest_ctl* c = ext->private_data;
    snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(id, c->mux ? "Capture Source" : kSwitches[offset]);
    return 0;
}

/* The returned key is what the read and write callbacks later receive, and they use it directly as
   an index into values. */
static snd_ctl_ext_key_t yx_find_elem(snd_ctl_ext_t* ext, const snd_ctl_elem_id_t* id) {
    struct yxtest_ctl* c = ext->private_data;
    const char* name = snd_ctl_elem_id_get_name(id);
    if (c->mux) return strcmp(name, "Capture Source") == 0 ? 0 : SND_CTL_EXT_KEY_NOT_FOUND;
    for (int i = 0; i < MAX_CONTROLS; ++i)
        if (strcmp(name, kSwitches[i]) == 0) return i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

static int yx_get_attribute(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, int* type, unsigned int* acc,
                            unsigned int* count) {
    /* The layout alone picks the type, and the type decides whether ALSA goes on with the integer
       or the enumerated callbacks. The count of 1 is why those handle a single value. */
    struct yxtest_ctl* c = ext->private_data;
    (void)key;
    *type = c->mux ? SND_CTL_ELEM_TYPE_ENUMERATED : SND_CTL_ELEM_TYPE_BOOLEAN;
    *acc = SND_CTL_EXT_ACCESS_READWRITE;
    *count = 1;
    return 0;
}

static int yx_get_integer_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* imin, long* imax, long* istep) {
    (void)ext;
    (void)key;
    *imin = 0;
    *imax = 1;
    *istep = 1;
    return 0;
}

static int yx_get_enumerated_info(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items) {
    (void)ext;
    (void)key;
    *items = 3;
    return 0;
}

static int yx_get_enumerated_name(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int item, char* name,
                                  size_t max) {
    (void)ext;
    (void)key;
    if (item >= 3) return -EINVAL;
    snprintf(name, max, "%s", kMuxItems[item]);
    return 0;
}

static int yx_read_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    struct yxtest_ctl* c = ext->private_data;
    /* The file is read again on each call, so a value changed from outside this handle since the
       last read is seen. */
    load_state(c);
    *value = c->values[key];
    return 0;
}

static int yx_read_enumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items) {
    struct yxtest_ctl* c = ext->private_data;
    (void)key;
    load_state(c);
    *items = (unsigned int)c->values[0];
    return 0;
}

static int yx_write_integer(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, long* value) {
    struct yxtest_ctl* c = ext->private_data;
    load_state(c);
    /* Compare before storing: the result is 1 or 0 and tells ALSA whether the write changed
       anything. */
    int changed = c->values[key] != *value;
    c->values[key] = *value;
    save_state(c);
    /* Key 2 sets bit value 4. Writing the value that is already there queues no event. */
    if (changed) c->pending |= 1u << key;
    return changed;
}

static int yx_write_enumerated(snd_ctl_ext_t* ext, snd_ctl_ext_key_t key, unsigned int* items) {
    struct yxtest_ctl* c = ext->private_data;
    (void)key;
    /* The range check comes first, so a refused item leaves the state file and the pending bits
       untouched. */
    if (*items >= 3) return -EINVAL;
    load_state(c);
    int changed = c->values[0] != (long)*items;
    c->values[0] = *items;
    save_state(c);
    if (changed) c->pending |= 1u;
    return changed;
}

/* A change is reported as an event, as a real card does, so the simple
 * mixer refreshes every element that shares the control. */
static int yx_read_event(snd_ctl_ext_t* ext, snd_ctl_elem_id_t* id, unsigned int* mask) {
    /* Hands out one event per call, lowest key first. With the mixer layout and pending 5 (bits 0
       and 2), the first call names Mic, the second Line, and the third returns -EAGAIN. */
    struct yxtest_ctl* c = ext->private_data;
    for (int i = 0; i < MAX_CONTROLS; ++i) {
        if (!(c->pending & (1u << i))) continue;
        /* Clear the bit before returning, or the next call would report the same change again and
           a reader draining the events would never finish. */
        c->pending &= ~(1u << i);
        snd_ctl_elem_id_set_interface(id, SND_CTL_ELEM_IFACE_MIXER);
        snd_ctl_elem_id_set_name(id, c->mux ? "Capture Source" : kSwitches[i]);
        *mask = SND_CTL_EVENT_MASK_VALUE;
        return 1;
    }
    return -EAGAIN;
}

static const snd_ctl_ext_callback_t kCallbacks = {
    .close = yx_close,
    .elem_count = yx_elem_count,
    .elem_list = yx_elem_list,
    .find_elem = yx_find_elem,
    .get_attribute = yx_get_attribute,
    .get_integer_info = yx_get_integer_info,
    .get_enumerated_info = yx_get_enumerated_info,
    .get_enumerated_name = yx_get_enumerated_name,
    .read_integer = yx_read_integer,
    .read_enumerated = yx_read_enumerated,
    .write_integer = yx_write_integer,
    .write_enumerated = yx_write_enumerated,
    .read_event = yx_read_event,
};

SND_CTL_PLUGIN_DEFINE_FUNC(yxtest) {
    snd_config_iterator_t i, next;
    const char* layout = "mux";
    const char* state = "";
    (void)root;
    /* A key that is not listed here, or a layout or state whose value is not a string, falls
       through to -EINVAL and the card does not open. */
    snd_config_for_each(i, next, conf) {
        snd_config_t* n = snd_config_iterator_entry(i);
        const char* id;
        if (snd_config_get_id(n, &id) < 0) continue;
        if (strcmp(id, "comment") == 0 || strcmp(id, "type") == 0 || strcmp(id, "hint") == 0) continue;
        if (strcmp(id, "layout") == 0 && snd_config_get_string(n, &layout) >= 0) continue;
        if (strcmp(id, "state") == 0 && snd_config_get_string(n, &state) >= 0) continue;
        return -EINVAL;
    }
    /* Allocated after the parsing, so the error returns above have nothing to free. The zero fill
       gives each control a start value if the state file does not exist yet. */
    struct yxtest_ctl* c = calloc(1, sizeof *c);
    if (!c) return -ENOMEM;
    /* Any layout other than "mux" gives the separate switches. */
    c->mux = strcmp(layout, "mux") == 0;
    snprintf(c->state, sizeof c->state, "%s", state);
    load_state(c);
    c->ext.version = SND_CTL_EXT_VERSION;
    c->ext.card_idx = 0;
    snprintf(c->ext.id, sizeof c->ext.id, "yxtest");
    snprintf(c->ext.driver, sizeof c->ext.driver, "yxtest");
    snprintf(c->ext.name, sizeof c->ext.name, "yxtest");
    snprintf(c->ext.longname, sizeof c->ext.longname, "yxtest capture card");
    snprintf(c->ext.mixername, sizeof c->ext.mixername, "yxtest");
    c->ext.callback = &kCallbacks;
    /* The callbacks reach their data through this pointer, so it is set before the handle is
       created. */
    c->ext.private_data = c;
    int err = snd_ctl_ext_create(&c->ext, name, mode);
    if (err < 0) {
        /* No handle exists to run yx_close later, so the block has to be freed here. */
        free(c);
        return err;
    }
    *handlep = c->ext.handle;
    return 0;
}

SND_CTL_PLUGIN_SYMBOL(yxtest);
