/*
 * Runs libsigrokdecode's protocol decoders over swept voltages and gathers their annotations and
 * errors. The library starts once per process and its decoder list is copied, sorted by id, and
 * not changed after that. DecodeSweep turns the voltages into one byte of logic levels per sample,
 * then feeds it in chunks to one session per decoder stack. Annotations come back through
 * OnAnnotation into a locked Collector, while error messages come through OnLog and are assigned
 * to decoders once the session has ended. DecodeWorker does this on its own thread, keeping only
 * the newest waiting job.
 */
#include "protocolDecoding.h"

// Python first, as it asks to be.
#include <Python.h>
#include <libsigrokdecode/libsigrokdecode.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>
#include <utility>

namespace {

/// Samples handed to the library per call: small enough that a superseded
/// decode stops soon, large enough that the calls cost little.
constexpr std::size_t kChunkSamples = 4096;

// Filled and sorted inside the one run of Start, then only read, so pointers into it stay valid
// and readers take no lock. It is empty until StartDecoderLibrary has run.
std::vector<DecoderInfo> installed;

std::string Text(const char* s) {
    return s ? s : "";
}

std::vector<std::string> Strings(const GSList* list) {
    std::vector<std::string> out;
    for (const GSList* l = list; l; l = l->next)
        out.push_back(Text(static_cast<const char*>(l->data)));
    return out;
}

// The type of the option's default decides the kind; anything that is neither a 64-bit integer nor
// a double counts as text.
DecoderOptionInfo::Kind KindOf(GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64))
        return DecoderOptionInfo::Kind::Integer;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE))
        return DecoderOptionInfo::Kind::Real;
    return DecoderOptionInfo::Kind::Text;
}

// Choices are stored in this spelling, and both OptionValue and DecoderOptionFault compare against
// it character by character. A value of any other type becomes empty text.
std::string ValueText(GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT64))
        return std::to_string(g_variant_get_int64(value));
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE)) {
        // Shortest text that reads back as the same number.
        char buffer[G_ASCII_DTOSTR_BUF_SIZE];
        // Writes a decimal point whatever the locale, matching g_ascii_strtod in OptionValue.
        return g_ascii_dtostr(buffer, sizeof buffer, g_variant_get_double(value));
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        return Text(g_variant_get_string(value, nullptr));
    return "";
}

// Appends to the list, so two calls in a row put the required channels before the optional ones.
void AddChannels(const GSList* list, bool optional, std::vector<DecoderChannelInfo>& out) {
    for (const GSList* l = list; l; l = l->next) {
        const auto* ch = static_cast<const srd_channel*>(l->data);
        out.push_back({Text(ch->id), Text(ch->name), Text(ch->desc), optional});
    }
}

// Copies everything into strings and vectors of its own, so that later lookups need neither the
// library's lists nor Python.
DecoderInfo Describe(const srd_decoder& d) {
    DecoderInfo info;
    info.id = Text(d.id);
    info.name = Text(d.name);
    info.longName = Text(d.longname);
    info.desc = Text(d.desc);
    info.inputs = Strings(d.inputs);
    info.outputs = Strings(d.outputs);
    AddChannels(d.channels, false, info.channels);
    AddChannels(d.opt_channels, true, info.channels);
    for (const GSList* l = d.options; l; l = l->next) {
        const auto* o = static_cast<const srd_decoder_option*>(l->data);
        DecoderOptionInfo option{Text(o->id), Text(o->desc), KindOf(o->def), ValueText(o->def), {}};
        for (const GSList* v = o->values; v; v = v->next)
            option.values.push_back(ValueText(static_cast<GVariant*>(v->data)));
        info.options.push_back(std::move(option));
    }
    // An entry is an array of strings, of which the first is kept. Its position in classNames is
    // the class number that annotations carry, so the order must not change.
    for (const GSList* l = d.annotations; l; l = l->next)
        info.classNames.push_back(Text(static_cast<char**>(l->data)[0]));
    for (const GSList* l = d.annotation_rows; l; l = l->next) {
        const auto* r = static_cast<const srd_decoder_annotation_row*>(l->data);
        AnnotationRowInfo row{Text(r->id), Text(r->desc), {}};
        for (const GSList* c = r->ann_classes; c; c = c->next)
            row.classes.push_back(GPOINTER_TO_INT(c->data));
        info.rows.push_back(std::move(row));
    }
    // A decoder that defines no rows gets one per class: three classes give rows 0, 1 and 2
    // holding {0}, {1} and {2}. RowOf then finds a row for each of its classes.
    if (info.rows.empty()) {
        for (std::size_t c = 0; c < info.classNames.size(); ++c)
            info.rows.push_back({info.classNames[c], info.classNames[c], {static_cast<int>(c)}});
    }
    return info;
}

/// The library's error messages (a decoder's Python exception among them),
/// gathered for the decode in progress. The library logs from its own
/// worker threads.
std::mutex logMutex;
std::vector<std::string> loggedErrors;

// Higher levels are less severe, so only errors and worse are kept. The text is formatted before
// the lock is taken, to hold it briefly.
int OnLog(void*, int level, const char* format, va_list args) {
    if (level > SRD_LOG_ERR)
        return SRD_OK;
    char* message = g_strdup_vprintf(format, args);
    {
        std::lock_guard<std::mutex> lock(logMutex);
        loggedErrors.emplace_back(message);
    }
    g_free(message);
    return SRD_OK;
}

// Empties the list as it returns it, so a call that ignores the result serves to discard old
// messages.
std::vector<std::string> TakeLoggedErrors() {
    std::lock_guard<std::mutex> lock(logMutex);
    return std::exchange(loggedErrors, {});
}

/// Start result, set once.
bool started = false;
std::string startError;

// Runs once, through StartDecoderLibrary. The early returns leave started false and a reason in
// startError.
void Start() {
    // Set before srd_init so that messages from starting and loading also arrive in OnLog.
    srd_log_callback_set(OnLog, nullptr);
    if (srd_init(nullptr) != SRD_OK) {
        startError = "libsigrokdecode could not start: install libsigrokdecode4 and Python 3.";
        return;
    }
    srd_decoder_load_all();
    for (const GSList* l = srd_decoder_list(); l; l = l->next)
        installed.push_back(Describe(*static_cast<const srd_decoder*>(l->data)));
    // Drops what was logged while loading, such as a decoder that would not import, or the first
    // decode would report it as its own.
    TakeLoggedErrors();
    if (installed.empty()) {
        startError =
            "No protocol decoders are installed: install libsigrokdecode4, whose decoders "
            "go to /usr/share/libsigrokdecode/decoders.";
        return;
    }
    // FindDecoder's binary search depends on this order.
    std::sort(installed.begin(), installed.end(),
              [](const DecoderInfo& a, const DecoderInfo& b) { return a.id < b.id; });
    started = true;
}

/// Decoding runs one sweep at a time in the process: the library's Python
/// runs one decoder at a time anyway, and the log is gathered per decode.
std::mutex decodeMutex;

struct GHashTableDeleter {
    void operator()(GHashTable* t) const { g_hash_table_destroy(t); }
};
using HashTable = std::unique_ptr<GHashTable, GHashTableDeleter>;

// The table owns its contents: keys are released with g_free and values with g_variant_unref,
// which is why Insert copies the key and takes a reference.
HashTable NewVariantTable() {
    return HashTable(g_hash_table_new_full(g_str_hash, g_str_equal, g_free,
                                           reinterpret_cast<GDestroyNotify>(g_variant_unref)));
}

// A newly made GVariant has a floating reference; sinking it makes the table its owner, so the
// table's unref frees it exactly once.
void Insert(GHashTable* table, const std::string& key, GVariant* value) {
    g_hash_table_insert(table, g_strdup(key.c_str()), g_variant_ref_sink(value));
}

/// The option value in the type of the option's default, or null with the reason.
GVariant* OptionValue(const DecoderOptionInfo& option, const std::string& text, std::string* error) {
    const char* begin = text.c_str();
    char* end = nullptr;
    switch (option.kind) {
        case DecoderOptionInfo::Kind::Integer: {
            const long long v = std::strtoll(begin, &end, 10);
            // The whole text must be used up: "12x" stops at the x, and empty text leaves end at
            // begin, so both are refused.
            if (end != begin && *end == '\0')
                return g_variant_new_int64(v);
            break;
        }
        case DecoderOptionInfo::Kind::Real: {
            const double v = g_ascii_strtod(begin, &end);
            // The finite check refuses "inf" and "nan", and also numbers such as 1e999 that
            // overflow to infinity.
            if (end != begin && *end == '\0' && std::isfinite(v))
                return g_variant_new_double(v);
            break;
        }
        case DecoderOptionInfo::Kind::Text:
            // An option without a list of choices takes any text.
            if (option.values.empty() ||
                std::find(option.values.begin(), option.values.end(), text) != option.values.end())
                return g_variant_new_string(text.c_str());
            break;
    }
    *error = "Option " + option.id + " cannot be \"" + text + "\".";
    return nullptr;
}

struct SessionDeleter {
    // Destroying a session also frees its decoder instances, so no instance pointer may be used
    // afterwards.
    void operator()(srd_session* s) const { srd_session_destroy(s); }
};

/// What the output callback adds to, from the library's worker threads.
struct Collector {
    // Guards decoderOf and annotations, which the library's threads and the decoding thread both
    // touch.
    std::mutex mutex;
    // Leads from the library's instance to the decoder's index in the job. It is filled before the
    // session starts and emptied once the session is gone.
    std::map<const srd_decoder_inst*, int> decoderOf;
    // Points into the job, which must outlive the collector.
    const std::vector<DecoderConfiguration>* configurations = nullptr;
    std::vector<Annotation> annotations;
};

// The first row that lists the class wins; a class that no row lists falls to row 0.
int RowOf(const DecoderInfo& info, int annotationClass) {
    for (std::size_t r = 0; r < info.rows.size(); ++r) {
        const auto& classes = info.rows[r].classes;
        if (std::find(classes.begin(), classes.end(), annotationClass) != classes.end())
            return static_cast<int>(r);
    }
    return 0;
}

void OnAnnotation(srd_proto_data* pdata, void* data) {
    auto* collector = static_cast<Collector*>(data);
    const auto* ann = static_cast<const srd_proto_data_annotation*>(pdata->data);
    // Built outside the lock, with the texts copied, so that the lock covers only the lookup and
    // the append.
    Annotation a;
    a.startSample = pdata->start_sample;
    a.endSample = pdata->end_sample;
    a.annotationClass = ann->ann_class;
    for (char** t = ann->ann_text; t && *t; ++t)
        a.texts.emplace_back(*t);
    std::lock_guard<std::mutex> lock(collector->mutex);
    const auto found = collector->decoderOf.find(pdata->pdo->di);
    // An annotation from an instance that is not registered has no decoder to belong to and is
    // dropped.
    if (found == collector->decoderOf.end())
        return;
    a.decoder = found->second;
    if (const DecoderInfo* info = FindDecoder((*collector->configurations)[a.decoder].id))
        a.row = RowOf(*info, a.annotationClass);
    collector->annotations.push_back(std::move(a));
}

// Signal 1 on a channel named RX gives "Input 2 (RX) is not swept.", while the first math signal
// gives "M1 (RX) has no samples", followed by the reason in job.missing if there is one.
std::string NoSamplesError(const DecodeJob& job, int signal, const DecoderChannelInfo& channel) {
    const std::string& why = job.missing[signal];
    return signal < kDecodeInputs
               ? "Input " + std::to_string(signal + 1) + " (" + channel.name + ") is not swept."
               : SignalName(signal) + " (" + channel.name + ") has no samples" +
                     (why.empty() ? std::string() : ": " + why) + ".";
}

/// With nothing at all to decode, each decoder on the signals says which of
/// those it reads has no samples, as it would beside one that has.
void SayWhatHasNoSamples(const DecodeJob& job, DecodeResult* result) {
    for (std::size_t d = 0; d < job.decoders.size(); ++d) {
        const DecoderConfiguration& setup = job.decoders[d];
        const DecoderInfo* info = FindDecoder(setup.id);
        // Stacked decoders read another decoder's output rather than signals, so they have nothing
        // to report here.
        if (!setup.on || setup.stackedOn >= 0 || !info)
            continue;
        for (const DecoderChannelInfo& ch : info->channels) {
            const auto mapped = setup.channels.find(ch.id);
            if (mapped != setup.channels.end() && mapped->second >= 0 && mapped->second < kDecodeSignals &&
                job.volts[mapped->second].empty()) {
                result->errors[d] = NoSamplesError(job, mapped->second, ch);
                // One missing signal is enough to explain the failure, so only the first is named.
                break;
            }
        }
    }
}

/// Creates the decoder's instance in the session; null with the reason when
/// it cannot decode.
srd_decoder_inst* NewInstance(srd_session* session, const DecoderConfiguration& setup, const DecodeJob& job,
                              std::string* error) {
    const DecoderInfo* info = FindDecoder(setup.id);
    if (!info) {
        *error = "The decoder " + setup.id + " is not installed.";
        return nullptr;
    }
    HashTable options = NewVariantTable();
    // Only options given in the setup go into the table; the library uses the decoder's defaults
    // for the others.
    for (const auto& [id, text] : setup.options) {
        const auto option = std::find_if(info->options.begin(), info->options.end(),
                                         [&id = id](const DecoderOptionInfo& o) { return o.id == id; });
        // An option the installed decoder does not have is passed over, so it does not stop the
        // decode.
        if (option == info->options.end())
            continue;
        GVariant* value = OptionValue(*option, text, error);
        // OptionValue has already written the reason.
        if (!value)
            return nullptr;
        Insert(options.get(), id, value);
    }
    HashTable channels = NewVariantTable();
    const auto required = std::count_if(info->channels.begin(), info->channels.end(),
                                        [](const DecoderChannelInfo& ch) { return !ch.optional; });
    // Only required channels count: a decoder with four required and several optional ones passes.
    // A stacked decoder takes no inputs and is exempt.
    if (setup.stackedOn < 0 && required > 4) {
        *error = info->name + " needs " + std::to_string(required) +
                 " inputs at the same time; the instrument has four.";
        return nullptr;
    }
    if (setup.stackedOn < 0 && !info->channels.empty()) {
        for (const DecoderChannelInfo& ch : info->channels) {
            const auto mapped = setup.channels.find(ch.id);
            const bool connected =
                mapped != setup.channels.end() && mapped->second >= 0 && mapped->second < kDecodeSignals;
            // An optional channel may be left out, but an unconnected required one ends the
            // attempt.
            if (!connected) {
                if (ch.optional)
                    continue;
                *error = "Channel " + ch.name + " is not connected to an input.";
                return nullptr;
            }
            if (job.volts[mapped->second].empty()) {
                *error = NoSamplesError(job, mapped->second, ch);
                return nullptr;
            }
            // The number is the bit the library reads in each sample byte. LogicOfInputs puts
            // signal n on bit n, so a channel mapped to signal 2 reads the bit worth 4.
            Insert(channels.get(), ch.id, g_variant_new_int32(mapped->second));
        }
        // With no channel named the library would take the inputs in order.
        if (g_hash_table_size(channels.get()) == 0) {
            *error = "No channel of " + info->name + " is connected to an input.";
            return nullptr;
        }
    }
    srd_decoder_inst* instance = srd_inst_new(session, setup.id.c_str(), options.get());
    if (!instance) {
        *error = "The decoder " + setup.id + " refused its options.";
        return nullptr;
    }
    // Channels are set only on the bottom decoder; those above receive their data through
    // srd_inst_stack.
    if (setup.stackedOn < 0 && srd_inst_channel_set_all(instance, channels.get()) != SRD_OK) {
        *error = "The decoder " + setup.id + " refused its channels.";
        return nullptr;
    }
    return instance;
}

/// The samples all swept inputs share.
std::size_t SweepLength(const DecodeJob& job) {
    std::size_t length = 0;
    bool any = false;
    for (const auto& v : job.volts) {
        // An empty signal was not swept and must not shorten the rest: lengths 5000, 0 and 4800
        // give 4800. With no samples at all the result is 0.
        if (v.empty())
            continue;
        length = any ? std::min(length, v.size()) : v.size();
        any = true;
    }
    return length;
}

/// Puts the library's messages with the decoder whose instance they name; a
/// message naming none (a traceback's lines) goes with the one named before
/// it. Returns whether any message named a decoder.
bool AttributeErrors(const std::vector<std::string>& messages, const std::map<int, std::string>& instanceIds,
                     std::vector<std::string>& errors) {
    int current = -1;
    for (const std::string& message : messages) {
        for (const auto& [index, id] : instanceIds) {
            // The colon ends the id, so "uart-1" is not found in a message about "uart-12".
            if (message.find("instance " + id + ":") != std::string::npos)
                current = index;
        }
        if (current >= 0)
            errors[current] += (errors[current].empty() ? "" : "\n") + message;
    }
    // Once set, current never returns to -1, so this tells whether any message named a decoder.
    return current >= 0;
}

}  // namespace

namespace {

// Three texts give "a", "b" or "c". Testing for the first before the last keeps " or " away from a
// lone text.
std::string Listed(const std::vector<std::string>& texts) {
    std::string list;
    for (std::size_t i = 0; i < texts.size(); ++i)
        list += std::string(i == 0 ? "" : i + 1 == texts.size() ? " or " : ", ") + "\"" + texts[i] + "\"";
    return list;
}

std::string IntegerFault(const std::string& text) {
    const char* end = text.data() + text.size();
    long long number = 0;
    // from_chars takes no leading space or plus sign, and stop must reach the end, so "96 00"
    // fails.
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (!text.empty() && stop == end && error == std::errc())
        return std::string();
    // On overflow from_chars still moves past all the digits, so reaching the end shows that the
    // text was a number, only too large.
    if (!text.empty() && stop == end && error == std::errc::result_out_of_range)
        return "\"" + text + "\" lies beyond the whole numbers the option takes (" +
               std::to_string(std::numeric_limits<long long>::min()) + " to " +
               std::to_string(std::numeric_limits<long long>::max()) + ")";
    // A second reading, as a real, gives a more helpful reason: "9.6e3" is told to use digits,
    // while "1.5" is simply not whole.
    double real = 0;
    const auto [realStop, realError] = std::from_chars(text.data(), end, real);
    if (!text.empty() && realStop == end && realError == std::errc() && real == std::floor(real))
        return "\"" + text + "\" is a whole number, but the option takes it in digits only (as 9600)";
    return "\"" + text + "\" is not a whole number";
}

}  // namespace

// Returns empty text when the option accepts the value, otherwise a phrase without a full stop
// that says why not.
std::string DecoderOptionFault(const DecoderOptionInfo& option, const std::string& text) {
    // A list of choices decides alone, whatever the kind. The spelling counts: where the choice
    // reads "1", the text "1.0" is refused.
    if (!option.values.empty()) {
        if (std::find(option.values.begin(), option.values.end(), text) != option.values.end())
            return std::string();
        return "\"" + text + "\" is not one of " + Listed(option.values);
    }
    if (option.kind == DecoderOptionInfo::Kind::Integer)
        return IntegerFault(text);
    if (option.kind == DecoderOptionInfo::Kind::Real) {
        const char* end = text.data() + text.size();
        double number = 0;
        const auto [stop, error] = std::from_chars(text.data(), end, number);
        if (!text.empty() && stop == end && error == std::errc() && std::isfinite(number))
            return std::string();
        return "\"" + text + "\" is not a number";
    }
    return std::string();
}

// Both limits are themselves allowed. An infinite value gets the range message, while NaN, which
// has no side to lie on, gets its own.
std::string ThresholdVoltsFault(double volts) {
    if (std::isfinite(volts) && std::abs(volts) <= kFarthestThresholdVolts)
        return std::string();
    if (std::isnan(volts))
        return "is not a number";
    // A stream writes 5.0 as "5", where std::to_string would write "5.000000".
    std::ostringstream why;
    why << "lies outside " << -kFarthestThresholdVolts << " to " << kFarthestThresholdVolts << " V";
    return why.str();
}

// Unlike a threshold in volts, this one has no range: any finite value will do.
std::string MathThresholdFault(double value) {
    if (std::isfinite(value))
        return std::string();
    return std::isnan(value) ? "is not a number" : "is not finite";
}

// Must come before any use of the decoder list. Callers arriving during the start wait for it in
// call_once, so they can read its results without a lock. A failed start is not tried again; later
// calls get the same reason. A null error is allowed.
bool StartDecoderLibrary(std::string* error) {
    static std::once_flag once;
    std::call_once(once, Start);
    if (!started && error)
        *error = startError;
    return started;
}

const std::vector<DecoderInfo>& InstalledDecoders() {
    return installed;
}

// Null if the id is not installed or the library has not been started.
const DecoderInfo* FindDecoder(const std::string& id) {
    const auto found =
        std::lower_bound(installed.begin(), installed.end(), id,
                         [](const DecoderInfo& d, const std::string& key) { return d.id < key; });
    // lower_bound stops at the first id not below the one sought, which may be a different one:
    // with "sdcard" and "uart" installed, "spi" lands on "uart". Hence the comparison.
    return found != installed.end() && found->id == id ? &*found : nullptr;
}

std::vector<const DecoderInfo*> DecodersStackableOn(const DecoderInfo& info) {
    std::vector<const DecoderInfo*> out;
    for (const DecoderInfo& d : installed) {
        for (const std::string& in : d.inputs) {
            // One shared format is enough to stack, and the break keeps a decoder with several
            // from being listed twice.
            if (std::find(info.outputs.begin(), info.outputs.end(), in) != info.outputs.end()) {
                out.push_back(&d);
                break;
            }
        }
    }
    return out;
}

// "ZeroDivisionError: Protocol decoder instance uart-1: division by zero" with a last frame in
// metadata becomes "Could not start: division by zero (ZeroDivisionError)."
std::string RaisedInWords(const std::string& logged) {
    // The library logs "<Kind>: Protocol decoder instance <id>: <message>",
    // then the traceback, whose last frame names the decoder's method.
    static const std::regex first(R"(^(\w+): Protocol decoder instance [^:]+: (.*))");
    static const std::regex frame(R"(^\s+File "[^"]*", line \d+, in (\w+)$)");
    std::istringstream lines(logged);
    std::string line, kind, message, method;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (message.empty() && std::regex_match(line, match, first)) {
            kind = match[1];
            message = match[2];
        } else if (std::regex_match(line, match, frame)) {
            // Overwritten by each frame, so the last one, where the exception arose, remains.
            method = match[1];
        }
    }
    // Text in another form is cut to its first line. DecodeStack compares the result with the full
    // text to see whether details are worth keeping.
    if (message.empty())
        return logged.substr(0, logged.find('\n'));
    // Its metadata and start methods run as the decode starts.
    const bool starting = method == "metadata" || method == "start";
    return std::string(starting ? "Could not start: " : "") + message + " (" + kind + ").";
}

std::string SignalName(int signal) {
    return signal < kDecodeInputs ? "Ch" + std::to_string(signal + 1)
                                  : "M" + std::to_string(signal - kDecodeInputs + 1);
}

// Bit n stands for signal n: channels on signals 0 and 2 give 5. Decoders that are off or stacked
// add nothing, as they read no signals.
unsigned InputsUsed(const std::vector<DecoderConfiguration>& decoders) {
    unsigned mask = 0;
    for (const DecoderConfiguration& d : decoders) {
        if (!d.on || d.stackedOn >= 0)
            continue;
        for (const auto& [id, input] : d.channels) {
            if (input >= 0 && input < kDecodeSignals)
                mask |= 1u << input;
        }
    }
    return mask;
}

// Each byte holds one sample, with signal n on bit n, so signals 0 and 2 high together give 5. A
// byte has room for eight signals, which kDecodeSignals must not exceed.
std::vector<uint8_t> LogicOfInputs(const DecodeJob& job) {
    std::vector<uint8_t> logic(SweepLength(job), 0);
    const unsigned used = InputsUsed(job.decoders);
    for (int input = 0; input < kDecodeSignals; ++input) {
        // A signal that is unused or has no samples leaves its bit at 0.
        if (!(used & (1u << input)) || job.volts[input].empty())
            continue;
        const std::vector<uint8_t> levels = SchmittTrigger(job.volts[input], job.thresholds[input]);
        // Runs to the shared length, which may be shorter than this signal. The levels must be 0
        // or 1, or the shift would spill into other signals' bits.
        for (std::size_t i = 0; i < logic.size(); ++i)
            logic[i] |= static_cast<uint8_t>(levels[i] << input);
    }
    return logic;
}

namespace {

/// The decoder at the bottom of `index`'s stack.
int RootOf(const std::vector<DecoderConfiguration>& decoders, int index) {
    // Steps only to lower indexes, so it ends even if the setups refer to each other in a circle.
    // With stackedOn -1, 0 and 1, index 2 goes to 1 and then 0.
    while (decoders[index].stackedOn >= 0 && decoders[index].stackedOn < index)
        index = decoders[index].stackedOn;
    return index;
}

/// Decodes the stack whose bottom is `root` in a session of its own, so that
/// what a decoder raises stays with its stack. False once superseded.
bool DecodeStack(int root, const DecodeJob& job, Collector& collector, DecodeResult& result,
                 const std::atomic<bool>* cancel) {
    srd_session* raw = nullptr;
    if (srd_session_new(&raw) != SRD_OK) {
        result.errors[root] = "libsigrokdecode could not open a session.";
        return true;
    }
    // Owns the session from here on, so each return below destroys it.
    std::unique_ptr<srd_session, SessionDeleter> session(raw);
    std::vector<srd_decoder_inst*> instances(job.decoders.size(), nullptr);
    std::map<int, std::string> instanceIds;  // the instances go with the session
    // A base has a lower index than what stands on it, so going upwards its instance already
    // exists when it is needed.
    for (int i = root; i < static_cast<int>(job.decoders.size()); ++i) {
        const DecoderConfiguration& setup = job.decoders[i];
        if (!setup.on || RootOf(job.decoders, i) != root)
            continue;
        const int base = setup.stackedOn;
        if (i != root && (base < 0 || base >= i || !instances[base]))
            continue;  // its base is off or cannot decode
        instances[i] = NewInstance(session.get(), setup, job, &result.errors[i]);
        if (!instances[i])
            continue;
        if (i != root && srd_inst_stack(session.get(), instances[base], instances[i]) != SRD_OK) {
            result.errors[i] =
                "The decoder " + setup.id + " cannot decode the output of " + job.decoders[base].id + ".";
            // The instance still belongs to the session; null here makes the decoders stacked on
            // it be skipped in turn.
            instances[i] = nullptr;
            continue;
        }
        // Copied as text because it is needed after the session, and the instance with it, is
        // gone.
        instanceIds[i] = instances[i]->inst_id;
        std::lock_guard<std::mutex> lock(collector.mutex);
        collector.decoderOf[instances[i]] = i;
    }
    if (!instances[root])
        return true;

    // Leaves only messages from the decoding itself; failures in setting up already have their own
    // text in errors.
    TakeLoggedErrors();
    // Rounded, since the reciprocal of 1e-6 may fall just below 1000000 and would be truncated to
    // 999999. DecodeSweep has made sure that the interval is above zero.
    const auto rate = static_cast<uint64_t>(std::llround(1.0 / job.intervalS));
    // A decoder that cannot take the sample rate cannot decode: decoding
    // anyway would only add errors that hide the first.
    bool failed =
        srd_session_metadata_set(session.get(), SRD_CONF_SAMPLERATE, g_variant_new_uint64(rate)) != SRD_OK;
    // Registered before the start, so that no annotation is missed.
    srd_pd_output_callback_add(session.get(), SRD_OUTPUT_ANN, OnAnnotation, &collector);
    failed = failed || srd_session_start(session.get()) != SRD_OK;
    bool superseded = false;
    // 10000 samples go as 0 to 4096, 4096 to 8192 and 8192 to 10000. The cancel flag is read
    // between chunks, so a running chunk is finished first.
    for (std::size_t start = 0; !failed && start < result.logic.size(); start += kChunkSamples) {
        if (cancel && cancel->load()) {
            superseded = true;
            break;
        }
        const std::size_t end = std::min(result.logic.size(), start + kChunkSamples);
        // Start and end count from the beginning of the sweep, while the pointer is moved to the
        // chunk. The final 1 is the size of a sample in bytes, as LogicOfInputs packs them.
        failed = srd_session_send(session.get(), start, end, result.logic.data() + start, end - start, 1) !=
                 SRD_OK;
    }
    // Ends the session before the results are read: until then its threads may still log errors or
    // add annotations.
    session.reset();
    {
        std::lock_guard<std::mutex> lock(collector.mutex);
        // The instances are freed, and the next stack's could get the same addresses.
        collector.decoderOf.clear();
    }
    const std::vector<std::string> messages = TakeLoggedErrors();
    if (!AttributeErrors(messages, instanceIds, result.errors)) {
        // Named nothing the log names (or nothing at all): the stack's bottom.
        for (const std::string& message : messages)
            result.errors[root] += (result.errors[root].empty() ? "" : "\n") + message;
        // A failure without any message must still show up somewhere.
        if (failed && result.errors[root].empty())
            result.errors[root] = "The decoder " + job.decoders[root].id + " failed.";
    }
    // Covers only decoders that got an instance. Errors from setting up the others are already
    // plain sentences and are not marked as raised.
    for (const auto& [index, id] : instanceIds) {
        result.raised[index] = !result.errors[index].empty();
        if (!result.raised[index])
            continue;
        // RaisedInWords reads the full log before exchange replaces it, so details receives the
        // log and errors the short sentence.
        result.details[index] = std::exchange(result.errors[index], RaisedInWords(result.errors[index]));
        // Details that would only repeat the error are left empty.
        if (result.details[index] == result.errors[index])
            result.details[index].clear();
    }
    return !superseded;
}

}  // namespace

DecodeResult DecodeSweep(const DecodeJob& job, const std::atomic<bool>* cancel) {
    DecodeResult result;
    result.serial = job.serial;
    result.intervalS = job.intervalS;
    // These three lists run parallel to job.decoders, with an empty error meaning that nothing
    // went wrong.
    result.errors.resize(job.decoders.size());
    result.details.resize(job.decoders.size());
    result.raised.resize(job.decoders.size());
    std::string error;
    if (!StartDecoderLibrary(&error)) {
        std::fill(result.errors.begin(), result.errors.end(), error);
        return result;
    }
    result.logic = LogicOfInputs(job);
    if (job.intervalS > 0 && result.logic.empty())
        SayWhatHasNoSamples(job, &result);
    if (job.intervalS <= 0 || result.logic.empty())
        return result;

    // Held for all stacks of the sweep, so that the messages taken from the shared log belong to
    // this decode. Computing the logic levels needs no library and is done before waiting here.
    std::lock_guard<std::mutex> decoding(decodeMutex);
    Collector collector;
    collector.configurations = &job.decoders;
    for (int root = 0; root < static_cast<int>(job.decoders.size()); ++root) {
        // Stacked decoders are decoded along with their bottom one, so a bottom decoder that is
        // off silences its whole stack.
        if (job.decoders[root].stackedOn >= 0 || !job.decoders[root].on)
            continue;
        // The annotations found up to here are still returned, marked by the superseded flag.
        if (!DecodeStack(root, job, collector, result, cancel)) {
            result.superseded = true;
            break;
        }
    }
    {
        // The library's threads added them; its own waits are invisible to
        // race checkers, the lock is not.
        std::lock_guard<std::mutex> lock(collector.mutex);
        result.annotations = std::move(collector.annotations);
    }
    // Stacks are decoded one after another, so their annotations must be merged by time. Those
    // starting on the same sample keep the order in which they arrived.
    std::stable_sort(result.annotations.begin(), result.annotations.end(),
                     [](const Annotation& a, const Annotation& b) { return a.startSample < b.startSample; });
    return result;
}

namespace {

/// Keeps a Python thread state for the calling thread while it lives, the
/// interpreter's lock released. Without it each of the library's calls on
/// this thread makes and drops a state of its own, and an exception a
/// decoder raises in a call whose result the library does not check (as its
/// metadata method does, dividing by a baud rate of 0) is dropped with it:
/// only what follows from it would be told.
class PythonThreadState {
public:
    PythonThreadState() {
        // Starting the library also starts Python, which must be running before PyGILState_Ensure.
        // If it fails, held stays false and the destructor has nothing to undo.
        if (!StartDecoderLibrary(nullptr))
            return;
        held = true;
        state = PyGILState_Ensure();
        // Releases the interpreter's lock but keeps the thread state; holding on to it would block
        // the library's worker threads.
        saved = PyEval_SaveThread();
    }
    ~PythonThreadState() {
        if (!held)
            return;
        // Undoes the constructor in reverse: PyGILState_Release needs the lock that this call
        // takes back. Both must run on the thread that built the object.
        PyEval_RestoreThread(saved);
        PyGILState_Release(state);
    }
    // A copy would release the same thread state twice.
    PythonThreadState(const PythonThreadState&) = delete;
    PythonThreadState& operator=(const PythonThreadState&) = delete;

private:
    bool held = false;
    PyGILState_STATE state{};
    PyThreadState* saved = nullptr;
};

}  // namespace

// The thread starts using the other members at once, so the class must declare it after them. The
// callback is called on that thread.
DecodeWorker::DecodeWorker(Done doneCallback) : done(std::move(doneCallback)), thread([this] { Run(); }) {}

// A waiting job is dropped and a running one stops at its next chunk. The join waits for that, so
// the thread never outlives the members it uses.
DecodeWorker::~DecodeWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        supersede = true;
    }
    wake.notify_all();
    thread.join();
}

// Only the newest job is kept; one still waiting is replaced. With stopRunning false the decode
// under way finishes and delivers its result.
void DecodeWorker::Submit(DecodeJob job, bool stopRunning) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending = std::move(job);
        if (stopRunning)
            supersede = true;
    }
    wake.notify_all();
}

void DecodeWorker::Run() {
    // Lives as long as the loop, so all decodes on this thread share one Python thread state.
    const PythonThreadState python;
    // Starts at the clock's epoch, so the first job does not wait.
    std::chrono::steady_clock::time_point nextStart;
    for (;;) {
        DecodeJob job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || pending.has_value(); });
            // Jobs given meanwhile replace the pending one.
            wake.wait_until(lock, nextStart, [this] { return stopping; });
            if (stopping)
                return;
            // Counted from start to start: a decode that takes longer than kMinPeriod is followed
            // by the next without a pause.
            nextStart = std::chrono::steady_clock::now() + kMinPeriod;
            job = std::move(*pending);
            pending.reset();
            // Cleared under the same lock that takes the job, so a request made before this no
            // longer counts and one made after it stops this job.
            supersede = false;
        }
        // Runs without the lock, so Submit does not wait for a decode.
        DecodeResult result = DecodeSweep(job, &supersede);
        // The flag is read again because it may have been set after the last chunk was sent; such
        // a result is dropped.
        if (!result.superseded && !supersede)
            done(std::move(result));
    }
}
