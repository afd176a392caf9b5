/*
 * Gives GMime two stream types that are driven by C++ callables. The read stream pulls successive
 * pieces from a StueckQuelle, and the write stream hands each buffer to a Senke. Each GObject
 * instance holds a pointer to a heap-allocated state record, and its finalize deletes that record
 * before chaining to the parent class. Each type is registered on first use, and the members a
 * type does not support fail with errno set. setzeStueckweise puts a read stream, optionally
 * behind a filter, into a part's content, so the source is opened only when GMime first reads it.
 */
#include "zettory/common/mime_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zt::common {
namespace {

// The C++ side of one stream; GObject allocates the instance itself, so the
// stream holds it by pointer and deletes it when it is finalized.
struct LeseZustand {
    // Called on the first read after construction, after a reset or after a failed read, so each
    // of these reopens the source.
    StueckQuelle quelle;
    Stuecke offen;          // the source while it is open
    std::string_view rest;  // what is left of its current piece
    bool ende = false;
};

struct SchreibZustand {
    Senke senke;
    // Once set, every later write fails without calling the sink, so nothing written after a
    // failed or throwing write reaches it.
    bool gescheitert = false;
};

template <typename Zustand>
struct Strom {
    // Must stay the first member: the casts from GMimeStream* and GObject* to Strom rely on it
    // sitting at offset zero.
    GMimeStream parent;
    Zustand* zustand;
};

using LeseStrom = Strom<LeseZustand>;
using SchreibStrom = Strom<SchreibZustand>;

template <typename Zustand>
Zustand& zustand(GMimeStream* s) {
    return *reinterpret_cast<Strom<Zustand>*>(s)->zustand;
}

// The stream's own finalize, then the parent's.
template <typename Zustand>
struct Ende {
    // One per state type, filled in by that type's class init, so each stream type chains to its
    // own parent's finalize.
    static inline GObjectClass* elternKlasse = nullptr;
    static void finalize(GObject* object) {
        delete reinterpret_cast<Strom<Zustand>*>(object)->zustand;
        elternKlasse->finalize(object);
    }
};

// The members that make no sense for a stream that only reads, or only
// writes, once from its start.
ssize_t liesNicht(GMimeStream*, char*, size_t) {
    errno = EBADF;
    return -1;
}
ssize_t schreibtNicht(GMimeStream*, const char*, size_t) {
    errno = EBADF;
    return -1;
}
int nichtsZuTun(GMimeStream*) { return 0; }
gint64 springtNicht(GMimeStream*, gint64, GMimeSeekWhence) {
    errno = ESPIPE;
    return -1;
}
gint64 stelle(GMimeStream* s) { return s->position; }
gint64 laengeUnbekannt(GMimeStream*) { return -1; }
GMimeStream* keinTeilstrom(GMimeStream*, gint64, gint64) { return nullptr; }

// Installs the refusing defaults; the read and write class inits then override only the members
// their direction supports.
void richteStromEin(GMimeStreamClass* k) {
    k->read = liesNicht;
    k->write = schreibtNicht;
    k->flush = nichtsZuTun;
    k->close = nichtsZuTun;
    k->seek = springtNicht;
    k->tell = stelle;
    k->length = laengeUnbekannt;
    k->substream = keinTeilstrom;
}

// --- reading ---

ssize_t lies(GMimeStream* s, char* buf, size_t len) {
    auto& z = zustand<LeseZustand>(s);
    if (z.ende) return 0;
    try {
        if (!z.offen) z.offen = z.quelle();
        while (z.rest.empty()) {
            // An empty piece is taken as the end of the source.
            z.rest = z.offen();
            if (z.rest.empty()) {
                // Done: the source goes at once, not when the message does.
                z.ende = true;
                z.offen = nullptr;
                return 0;
            }
        }
        // With len 4 and a piece "abcdef", the first call copies "abcd" and keeps "ef", the second
        // copies "ef", and only the third asks the source for its next piece.
        const std::size_t n = std::min(len, z.rest.size());
        std::memcpy(buf, z.rest.data(), n);
        z.rest.remove_prefix(n);
        s->position += static_cast<gint64>(n);
        return static_cast<ssize_t>(n);
    } catch (...) {
        // No exception crosses GMime's frames: the read fails instead.
        z.offen = nullptr;
        // ende stays false here, so a later read calls quelle again and starts over at the
        // source's first piece.
        z.rest = {};
        errno = EIO;
        return -1;
    }
}

gboolean liestZuEnde(GMimeStream* s) { return zustand<LeseZustand>(s).ende; }

int liesVonVorn(GMimeStream* s) {
    auto& z = zustand<LeseZustand>(s);
    // The next read opens the source anew through quelle; position is not reset here.
    z.offen = nullptr;
    z.rest = {};
    z.ende = false;
    return 0;
}

void leseKlasse(gpointer klasse, gpointer) {
    auto* k = static_cast<GMimeStreamClass*>(klasse);
    Ende<LeseZustand>::elternKlasse = G_OBJECT_CLASS(g_type_class_peek_parent(klasse));
    G_OBJECT_CLASS(klasse)->finalize = Ende<LeseZustand>::finalize;
    richteStromEin(k);
    k->read = lies;
    k->eos = liestZuEnde;
    k->reset = liesVonVorn;
}

GType leseStromTyp() {
    // The static local registers the type only once, on the first call.
    static const GType typ = g_type_register_static_simple(GMIME_TYPE_STREAM, "ZtLeseStrom", sizeof(GMimeStreamClass),
                                                           leseKlasse, sizeof(LeseStrom), nullptr, GTypeFlags{});
    return typ;
}

// --- writing ---

ssize_t schreibe(GMimeStream* s, const char* buf, size_t len) {
    auto& z = zustand<SchreibZustand>(s);
    try {
        // The sink returns false for success; any other result counts as a failure of the whole
        // buffer.
        if (!z.gescheitert && !z.senke(std::string_view(buf, len))) {
            s->position += static_cast<gint64>(len);
            return static_cast<ssize_t>(len);
        }
    } catch (...) {
        // No exception crosses GMime's frames: the write fails instead.
    }
    // Reached on a sink failure, on an exception, or when an earlier write already failed.
    z.gescheitert = true;
    errno = EIO;
    return -1;
}

gboolean nieZuEnde(GMimeStream*) { return FALSE; }

// Bytes already handed to the sink cannot be taken back, so a reset is refused.
int nichtVonVorn(GMimeStream*) {
    errno = ESPIPE;
    return -1;
}

void schreibKlasse(gpointer klasse, gpointer) {
    auto* k = static_cast<GMimeStreamClass*>(klasse);
    Ende<SchreibZustand>::elternKlasse = G_OBJECT_CLASS(g_type_class_peek_parent(klasse));
    G_OBJECT_CLASS(klasse)->finalize = Ende<SchreibZustand>::finalize;
    richteStromEin(k);
    k->write = schreibe;
    k->eos = nieZuEnde;
    k->reset = nichtVonVorn;
}

GType schreibStromTyp() {
    static const GType typ = g_type_register_static_simple(GMIME_TYPE_STREAM, "ZtSchreibStrom",
                                                           sizeof(GMimeStreamClass), schreibKlasse,
                                                           sizeof(SchreibStrom), nullptr, GTypeFlags{});
    return typ;
}

template <typename Zustand>
GMimeStream* neuerStrom(GType typ, Zustand* z) {
    // g_object_new allocates sizeof(Strom); zustand must be set before any stream member can run.
    auto* s = static_cast<Strom<Zustand>*>(g_object_new(typ, nullptr));
    s->zustand = z;
    // Start 0 and end -1 leave the stream unbounded.
    g_mime_stream_construct(&s->parent, 0, -1);
    return &s->parent;
}

}  // namespace

GMimeStream* neuerLeseStrom(StueckQuelle quelle) {
    // The stream takes ownership of the state record, which its finalize deletes.
    return neuerStrom(leseStromTyp(), new LeseZustand{std::move(quelle), {}, {}, false});
}

GMimeStream* neuerSchreibStrom(Senke senke) {
    return neuerStrom(schreibStromTyp(), new SchreibZustand{std::move(senke), false});
}

void setzeStueckweise(GMimePart* part, StueckQuelle quelle, GMimeFilter* filter) {
    GMimeStream* strom = neuerLeseStrom(std::move(quelle));
    if (filter) {
        GMimeStream* gefiltert = g_mime_stream_filter_new(strom);
        g_mime_stream_filter_add(GMIME_STREAM_FILTER(gefiltert), filter);
        // The filter stream keeps its own reference to the source, so this reference can be
        // dropped.
        g_object_unref(strom);
        strom = gefiltert;
    }
    // The default encoding marks the data as not yet encoded.
    GMimeDataWrapper* inhalt = g_mime_data_wrapper_new_with_stream(strom, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, inhalt);
    g_object_unref(inhalt);
    g_object_unref(strom);
}

}  // namespace zt::common
