// The methods of the language server.
#include "lsp/server.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "directives/directives.h"
#include "expr/expr.h"
#include "lsp/documents.h"
#include "lsp/language.h"
#include "source/source.h"
#include "symbols/symbols.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// The error codes of JSON-RPC and LSP.
constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int server_not_initialized = -32002;

// The name of the file of arguments in a project folder, and the most
// lines of a macro that a hover shows.
constexpr char flags_file_name[] = "mirk_flags.txt";
constexpr uint32_t macro_lines_shown = 5;
// The most diagnostics published for one document.
constexpr size_t most_diagnostics = 1000;

// LSP's kinds of symbols and of completion items.
enum SymbolKind { symbol_namespace = 3,
                  symbol_method = 6,
                  symbol_function = 12,
                  symbol_constant = 14 };
enum CompletionKind { item_function = 3,
                      item_variable = 6,
                      item_module = 9,
                      item_keyword = 14,
                      item_constant = 21 };

json position_json(long line, long character) { return {{"line", line}, {"character", character}}; }

json range_json(long line, long start, long end)
{
    return {{"start", position_json(line, start)}, {"end", position_json(line, end)}};
}

TextPosition position_of(const json& position)
{
    return {position.at("line").get<long>(), position.at("character").get<long>()};
}

// The value of a label as hover shows it: hexadecimal as the source
// writes it (a leading 0 before a letter digit) and decimal.
std::string value_text(int32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", static_cast<uint32_t>(value));
    std::string hex = std::string(digits[0] > '9' ? "0" : "") + digits + "H";
    return hex + " (" + std::to_string(value) + ")";
}

// The range of the culprit at byte column (from 0) of line: the word or
// token that starts there, or the rest of the line.
json culprit_range(std::string_view line, long line_number, size_t column)
{
    size_t end = column;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ',' && line[end] != ';' &&
           line[end] != ':')
        ++end;
    if (end == column)
        end = column < line.size() ? line.size() : column;
    return range_json(line_number, utf16_column(line, column), utf16_column(line, end));
}

}  // namespace

LanguageServer::LanguageServer(Sender send) : send_(std::move(send))
{
    // The keyword table and the character classes, which the queries
    // read before any run has built them.
    reset_all_state();
    init_char_tables();
    register_keywords();
}

LanguageServer::~LanguageServer() { release_assembly(); }

void LanguageServer::reply(const json& id, json result)
{
    send_({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void LanguageServer::reply_error(const json& id, int code, const std::string& message)
{
    send_({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void LanguageServer::bad_header() { reply_error(nullptr, parse_error, "message header without a Content-Length"); }

void LanguageServer::handle(const std::string& body)
{
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        reply_error(nullptr, parse_error, "message is not JSON");
        return;
    }
    // A batch is not part of LSP: each message comes alone.
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
        json id = message.is_object() && message.contains("id") ? message["id"] : json(nullptr);
        // An answer to a request of ours (the server sends none) is
        // passed over.
        if (message.is_object() && (message.contains("result") || message.contains("error")))
            return;
        reply_error(id, invalid_request, "not a request or notification");
        return;
    }
    std::string method = message["method"];
    json params = message.contains("params") ? message["params"] : json::object();
    if (!message.contains("id")) {
        try {
            notification(method, params);
        } catch (const json::exception&) {
            // A notification gets no answer, not even for bad parameters.
        }
        return;
    }
    json id = message["id"];
    if (!id.is_number_integer() && !id.is_string()) {
        reply_error(nullptr, invalid_request, "request id is neither a number nor a string");
        return;
    }
    try {
        request(method, id, params);
    } catch (const json::exception& e) {
        reply_error(id, invalid_params, e.what());
    }
}

void LanguageServer::request(const std::string& method, const json& id, const json& params)
{
    if (method == "initialize") {
        if (initialized_) {
            reply_error(id, invalid_request, "initialize sent twice");
            return;
        }
        reply(id, initialize(params));
        initialized_ = true;
        return;
    }
    if (!initialized_) {
        reply_error(id, server_not_initialized, "initialize first");
        return;
    }
    if (shut_down_) {
        reply_error(id, invalid_request, "the server is shut down");
        return;
    }
    if (method == "shutdown") {
        shut_down_ = true;
        reply(id, nullptr);
    } else if (method == "textDocument/hover") {
        reply(id, hover(params));
    } else if (method == "textDocument/definition") {
        reply(id, definition(params));
    } else if (method == "textDocument/references") {
        reply(id, references(params));
    } else if (method == "textDocument/documentSymbol") {
        reply(id, document_symbols(params));
    } else if (method == "textDocument/completion") {
        reply(id, completion(params));
    } else {
        reply_error(id, method_not_found, "unknown method " + method);
    }
}

void LanguageServer::notification(const std::string& method, const json& params)
{
    if (method == "exit") {
        exited_ = true;
        return;
    }
    // Before initialize and after shutdown, notifications are dropped.
    if (!initialized_ || shut_down_)
        return;
    if (method == "textDocument/didOpen")
        did_open(params);
    else if (method == "textDocument/didChange")
        did_change(params);
    else if (method == "textDocument/didSave")
        did_save(params);
    else if (method == "textDocument/didClose")
        did_close(params);
    // Any other notification, "initialized" and "$/..." among them, needs
    // nothing.
}

json LanguageServer::initialize(const json& params)
{
    if (params.contains("initializationOptions") && params["initializationOptions"].is_object()) {
        const json& options = params["initializationOptions"];
        if (options.contains("includeFolders"))
            initial_settings_.include_folders = options["includeFolders"].get<std::vector<std::string>>();
        if (options.contains("defines"))
            initial_settings_.defines = options["defines"].get<std::vector<std::string>>();
        if (options.contains("extraWarnings"))
            initial_settings_.extra_warnings = options["extraWarnings"].get<bool>();
    }
    json capabilities = {
        {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"triggerCharacters", json::array({"!"})}}},
    };
    return {{"capabilities", capabilities}, {"serverInfo", {{"name", "mirk-lsp"}, {"version", MIRK_VERSION}}}};
}

std::string LanguageServer::path_of(const json& params) const
{
    std::string path = path_of_uri(params.at("textDocument").at("uri").get<std::string>());
    return path.empty() ? path : normal_file_name(path.c_str());
}

void LanguageServer::did_open(const json& params)
{
    const json& item = params.at("textDocument");
    std::string path = path_of(params);
    if (path.empty())
        return;
    Document& document = documents_[path];
    document.uri = item.at("uri").get<std::string>();
    document.text = item.at("text").get<std::string>();
    document.version = item.value("version", 0L);
    document.main = path;
    texts_[path] = document.text;
    // An open document that another one includes is assembled through it.
    for (const auto& [other_path, other] : documents_)
        if (other_path != path && other.main == other_path && other.files_read.count(path) != 0)
            document.main = other_path;
    ++edits_;
    refresh(path);
}

void LanguageServer::did_change(const json& params)
{
    std::string path = path_of(params);
    auto found = documents_.find(path);
    if (found == documents_.end())
        return;
    Document& document = found->second;
    for (const json& change : params.at("contentChanges")) {
        const std::string& text = change.at("text").get_ref<const std::string&>();
        if (change.contains("range"))
            apply_change(document.text, position_of(change["range"]["start"]), position_of(change["range"]["end"]),
                         text);
        else
            document.text = text;
    }
    document.version = params.at("textDocument").value("version", document.version);
    texts_[path] = document.text;
    ++edits_;
    refresh(path);
}

void LanguageServer::did_save(const json& params)
{
    // The files on the disk that the run reads may have changed with it.
    ++edits_;
    refresh(path_of(params));
}

void LanguageServer::did_close(const json& params)
{
    std::string path = path_of(params);
    auto found = documents_.find(path);
    if (found == documents_.end())
        return;
    std::string uri = found->second.uri;
    std::string main = found->second.main;
    documents_.erase(found);
    texts_.erase(path);
    ++edits_;
    // Its diagnostics go with it; the documents that read it read the
    // file on the disk from now on.
    send_({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    for (auto& [other_path, other] : documents_)
        if (other.main == path)
            other.main = other_path;
    if (main != path && documents_.count(main) != 0)
        refresh(main);
}

LanguageServer::Settings LanguageServer::settings_for(const std::string& path) const
{
    Settings settings = initial_settings_;
    // The file of arguments of the nearest folder up from the document's
    // that has one: one argument a line, -I folders from that folder.
    std::error_code error;
    for (fs::path folder = fs::path(path).parent_path(); !folder.empty(); folder = folder.parent_path()) {
        fs::path flags = folder / flags_file_name;
        if (fs::is_regular_file(flags, error)) {
            std::ifstream in(flags);
            std::string line;
            bool folder_next = false;
            while (std::getline(in, line)) {
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                    line.pop_back();
                size_t first = line.find_first_not_of(" \t");
                if (first == std::string::npos || line[first] == '#')
                    continue;
                line.erase(0, first);
                auto folder_name = [&](const std::string& name) {
                    fs::path named(name);
                    settings.include_folders.push_back(named.is_absolute() ? name : (folder / named).string());
                };
                if (folder_next) {
                    folder_name(line);
                    folder_next = false;
                } else if (line == "-I") {
                    folder_next = true;
                } else if (line.compare(0, 2, "-I") == 0) {
                    folder_name(line.substr(2));
                } else if (line.compare(0, 2, "-D") == 0 && line.size() > 2) {
                    settings.defines.push_back(line.substr(2));
                } else if (line == "-X") {
                    settings.extra_warnings = true;
                }
            }
            break;
        }
        if (folder == folder.parent_path())
            break;
    }
    return settings;
}

void LanguageServer::assemble_for(const std::string& path)
{
    auto found = documents_.find(path);
    std::string main = found != documents_.end() ? found->second.main : path;
    if (assembled_ == main && assembled_edit_ == edits_)
        return;
    Settings settings = settings_for(main);
    AssemblyRequest request;
    request.path = main;
    request.documents = &texts_;
    request.include_folders = settings.include_folders;
    request.defines = settings.defines;
    request.extra_warnings = settings.extra_warnings;
    last_ = assemble_document(request);
    assembled_ = main;
    assembled_edit_ = edits_;
    if (auto own = documents_.find(main); own != documents_.end()) {
        own->second.files_read.clear();
        for (const std::string& name : source_names)
            own->second.files_read.insert(normal_file_name(name.c_str()));
    }
}

void LanguageServer::refresh(const std::string& path)
{
    if (path.empty() || documents_.count(path) == 0)
        return;
    assemble_for(path);
    auto main = documents_.find(assembled_);
    if (main == documents_.end())
        return;
    // The documents of this run, and the open ones it now reads.
    for (auto& [other_path, other] : documents_) {
        if (other_path != assembled_ && other.main == other_path && main->second.files_read.count(other_path) != 0)
            other.main = assembled_;
        if (other.main != assembled_)
            continue;
        send_({{"jsonrpc", "2.0"},
               {"method", "textDocument/publishDiagnostics"},
               {"params", {{"uri", other.uri}, {"version", other.version}, {"diagnostics", diagnostics_for(other_path)}}}});
    }
}

bool LanguageServer::text_of(const std::string& path, std::string& text) const
{
    if (auto found = texts_.find(path); found != texts_.end()) {
        text = found->second;
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool LanguageServer::document_at(const json& params, DocumentAt& document)
{
    document.path = path_of(params);
    if (documents_.count(document.path) == 0 || !text_of(document.path, document.text))
        return false;
    assemble_for(document.path);
    document.lines = LineIndex(document.text);
    if (params.contains("position")) {
        document.at = position_of(params.at("position"));
        document.line = document.lines.line(document.at.line);
        document.column = byte_column(document.line, document.at.character);
    }
    return true;
}

json LanguageServer::diagnostics_for(const std::string& path) const
{
    json diagnostics = json::array();
    const std::string& text = texts_.at(path);
    LineIndex lines(text);
    std::set<std::string> seen;
    for (const CollectedReport& report : last_.reports) {
        // The place in this document: the report's own, or the first note
        // here (the INCLUDE line or macro call that led to it).
        long line = report.line;
        int column = report.column;
        std::string message = report.text;
        json related = json::array();
        auto related_at = [&](const std::string& file, long at_line, int at_column, const std::string& note) {
            if (file.empty() || at_line <= 0)
                return;
            std::string file_text;
            long character = 0;
            if (text_of(file, file_text))
                character = utf16_column(LineIndex(file_text).line(at_line - 1),
                                         static_cast<size_t>(at_column > 0 ? at_column - 1 : 0));
            related.push_back({{"location",
                                {{"uri", uri_of_path(file)}, {"range", range_json(at_line - 1, character, character)}}},
                               {"message", note}});
        };
        if (report.file != path) {
            const ReportNote* here = nullptr;
            for (const ReportNote& note : report.notes)
                if (note.file == path && here == nullptr)
                    here = &note;
            if (here == nullptr && !report.file.empty())
                continue;
            if (here != nullptr) {
                related_at(report.file, report.line, report.column, report.text);
                line = here->line;
                column = here->column;
            } else {
                line = 1;
                column = 1;
            }
            if (!report.file.empty())
                message = fs::path(report.file).filename().string() + ":" + std::to_string(report.line) + ": " + message;
        }
        if (line <= 0) {
            // A -D argument: shown on the first line.
            line = 1;
            column = 1;
        }
        for (const ReportNote& note : report.notes)
            related_at(note.file, note.line, note.column, note.text);
        std::string_view line_text = lines.line(line - 1);
        json diagnostic = {{"range", culprit_range(line_text, line - 1, static_cast<size_t>(column > 0 ? column - 1 : 0))},
                           {"severity", report.warning ? 2 : 1},
                           {"source", "mirk"},
                           {"message", message}};
        if (report.code != ErrorCode::none)
            diagnostic["code"] = static_cast<int>(report.code);
        if (!related.empty())
            diagnostic["relatedInformation"] = related;
        // Warnings come in every pass: each is shown once.
        if (!seen.insert(diagnostic.dump(-1, ' ', false, json::error_handler_t::replace)).second)
            continue;
        diagnostics.push_back(std::move(diagnostic));
        if (diagnostics.size() >= most_diagnostics)
            break;
    }
    return diagnostics;
}

json LanguageServer::hover(const json& params)
{
    DocumentAt d;
    if (!document_at(params, d))
        return nullptr;
    const std::string& path = d.path;
    const TextPosition& at = d.at;
    const LineIndex& lines = d.lines;
    std::string_view line = d.line;
    size_t column = d.column;
    LineFields fields = fields_of(line);
    Word word;
    bool on_word = word_at(line, column, word);
    auto answer = [&](const std::string& markdown, size_t start, size_t end) {
        return json{{"contents", {{"kind", "markdown"}, {"value", markdown}}},
                    {"range", range_json(at.line, utf16_column(line, start), utf16_column(line, end))}};
    };
    bool on_operation = on_word && static_cast<long>(word.start) == fields.operation_column;
    if (on_word && !on_operation) {
        BlockMap blocks = map_blocks(lines);
        if (const LabelRecord* record = resolve_label(word.text, blocks.path(at.line)); record != nullptr) {
            std::string where = record->def_file == nullptr ? std::string("?")
                                : record->def_line == 0     ? std::string(record->def_file)
                                                            : fs::path(record->def_file).filename().string() + ":" +
                                                              std::to_string(record->def_line);
            std::string markdown = "**" + std::string(record->name) + "** = " + value_text(record->value) +
                                   "\n\ndefined at " + where;
            return answer(markdown, word.start, word.end);
        }
    }
    if (on_operation) {
        if (const MacroRecord* macro = find_macro(fields.operation.c_str()); macro != nullptr) {
            std::string markdown = "macro **" + std::string(macro->name) + "**";
            for (int i = 0; i < macro->param_count; ++i)
                markdown += std::string(i == 0 ? " " : ", ") + macro->params[i];
            markdown += "\n```mirk\n";
            for (uint32_t i = 0; i < macro->line_count && i < macro_lines_shown; ++i)
                markdown += std::string(macro->lines[i].text) + "\n";
            if (macro->line_count > macro_lines_shown)
                markdown += "...\n";
            markdown += "```";
            return answer(markdown, word.start, word.end);
        }
    }
    // The listing's address and bytes of a line with a statement.
    auto listed = fields.operation_column >= 0 ? last_.listing.find(path) : last_.listing.end();
    auto index = static_cast<size_t>(at.line + 1);
    if (listed != last_.listing.end() && index < listed->second.size() && !listed->second[index].empty()) {
        std::string markdown = "```\n";
        for (const std::string& shown : listed->second[index])
            markdown += shown + "\n";
        markdown += "```";
        return answer(markdown, 0, line.size());
    }
    return nullptr;
}

json LanguageServer::definition(const json& params)
{
    DocumentAt d;
    if (!document_at(params, d))
        return nullptr;
    const std::string& path = d.path;
    const TextPosition& at = d.at;
    const LineIndex& lines = d.lines;
    std::string_view line = d.line;
    size_t column = d.column;
    LineFields fields = fields_of(line);
    auto location = [](const char* file, long def_line) {
        std::string name = normal_file_name(file);
        return json{{"uri", uri_of_path(name)}, {"range", range_json(def_line > 0 ? def_line - 1 : 0, 0, 0)}};
    };
    // The file of an INCLUDE or INCBIN line, from anywhere in its operand.
    if ((fields.keyword == kw_include || fields.keyword == kw_incbin) && fields.operand_column >= 0 &&
        static_cast<long>(column) >= fields.operand_column) {
        std::string operand(line.substr(static_cast<size_t>(fields.operand_column)));
        std::string name;
        if (!operand.empty() && (operand[0] == '\'' || operand[0] == '"')) {
            size_t close = operand.find(operand[0], 1);
            name = operand.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else {
            name = operand.substr(0, operand.find_first_of(",;"));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.pop_back();
        }
        if (name.empty())
            return nullptr;
        for (const std::string& place : include_places(name.c_str(), path.c_str())) {
            std::string normal = normal_file_name(place.c_str());
            std::error_code error;
            if (texts_.count(normal) != 0 || fs::is_regular_file(place, error))
                return location(place.c_str(), 1);
        }
        return nullptr;
    }
    Word word;
    if (!word_at(line, column, word))
        return nullptr;
    if (static_cast<long>(word.start) == fields.operation_column) {
        if (const MacroRecord* macro = find_macro(fields.operation.c_str()); macro != nullptr && macro->def_file)
            return location(macro->def_file, macro->def_line);
    }
    BlockMap blocks = map_blocks(lines);
    const LabelRecord* record = resolve_label(word.text, blocks.path(at.line));
    if (record == nullptr || record->def_file == nullptr || record->def_line == 0)
        return nullptr;
    return location(record->def_file, record->def_line);
}

json LanguageServer::references(const json& params)
{
    DocumentAt d;
    if (!document_at(params, d))
        return nullptr;
    const TextPosition& at = d.at;
    const LineIndex& lines = d.lines;
    std::string_view line = d.line;
    Word word;
    if (!word_at(line, d.column, word))
        return nullptr;
    const LabelRecord* target = resolve_label(word.text, map_blocks(lines).path(at.line));
    if (target == nullptr)
        return json::array();
    bool with_declaration = params.contains("context") ? params["context"].value("includeDeclaration", true) : true;
    json found = json::array();
    // Every file the run read, each line's words looked up in its blocks.
    std::set<std::string> files;
    for (const std::string& name : source_names)
        files.insert(normal_file_name(name.c_str()));
    for (const std::string& file : files) {
        std::string file_text;
        if (!text_of(file, file_text))
            continue;
        LineIndex file_lines(file_text);
        BlockMap blocks = map_blocks(file_lines);
        for (long n = 0; n < static_cast<long>(file_lines.line_count()); ++n) {
            std::string_view l = file_lines.line(n);
            std::vector<std::string> block_path;
            bool path_known = false;
            for (const Word& w : words_of(l)) {
                // Only a word that ends in the target's name can be it.
                size_t length = target->name_length;
                if (w.text.size() < length || w.text.compare(w.text.size() - length, length, target->name) != 0)
                    continue;
                if (!path_known) {
                    block_path = blocks.path(n);
                    path_known = true;
                }
                if (resolve_label(w.text, block_path) != target)
                    continue;
                bool declaration = w.start == 0 && n + 1 == target->def_line;
                if (declaration && !with_declaration)
                    continue;
                found.push_back({{"uri", uri_of_path(file)},
                                 {"range", range_json(n, utf16_column(l, w.start), utf16_column(l, w.end))}});
            }
        }
    }
    return found;
}

json LanguageServer::document_symbols(const json& params)
{
    DocumentAt d;
    if (!document_at(params, d))
        return nullptr;
    const std::string& path = d.path;
    const LineIndex& lines = d.lines;
    BlockMap blocks = map_blocks(lines);
    auto defined_here = [&](const char* file, long def_line) {
        return file != nullptr && def_line > 0 && normal_file_name(file) == path;
    };
    // The symbols of a table, those of the blocks nested in theirs.
    std::function<json(const LabelTable*)> symbols_of = [&](const LabelTable* table) {
        json symbols = json::array();
        for (const LabelRecord* r = table != nullptr ? table->first : nullptr; r != nullptr; r = r->next) {
            if (!defined_here(r->def_file, r->def_line))
                continue;
            long n = r->def_line - 1;
            std::string_view l = lines.line(n);
            json selection = range_json(n, 0, utf16_column(l, r->name_length));
            json range = range_json(n, 0, utf16_column(l, l.size()));
            int kind = is_equ_line(l) ? symbol_constant : symbol_function;
            json symbol = {{"name", r->name}, {"kind", kind}, {"selectionRange", selection}};
            if (r->child != nullptr) {
                kind = symbol_namespace;
                for (const BlockSpan& b : blocks.blocks)
                    if (b.start == n && b.owner == r->name)
                        range = {{"start", position_json(n, 0)},
                                 {"end", position_json(b.end, utf16_column(lines.line(b.end), lines.line(b.end).size()))}};
                symbol["children"] = symbols_of(r->child);
            }
            symbol["kind"] = kind;
            symbol["range"] = range;
            symbols.push_back(std::move(symbol));
        }
        return symbols;
    };
    json symbols = root_label != nullptr ? symbols_of(root_label->child) : json::array();
    // The macros, in the order of their lines.
    std::vector<const MacroRecord*> macros;
    for (const MacroRecord* m = macro_list; m != nullptr; m = m->next)
        if (defined_here(m->def_file, m->def_line))
            macros.insert(macros.begin(), m);
    for (const MacroRecord* m : macros) {
        long n = m->def_line - 1;
        long end = n + static_cast<long>(m->line_count) + 1;
        std::string_view l = lines.line(n);
        symbols.push_back({{"name", m->name},
                           {"kind", symbol_method},
                           {"detail", "macro"},
                           {"range", {{"start", position_json(n, 0)}, {"end", position_json(end, 0)}}},
                           {"selectionRange", range_json(n, 0, utf16_column(l, l.size()))}});
    }
    return symbols;
}

json LanguageServer::completion(const json& params)
{
    DocumentAt d;
    if (!document_at(params, d))
        return nullptr;
    const std::string& path = d.path;
    const TextPosition& at = d.at;
    const LineIndex& lines = d.lines;
    std::string_view line = d.line;
    size_t column = d.column;
    // The name typed so far, in upper case.
    size_t start = column;
    while (start > 0 && label_char_class[static_cast<unsigned char>(line[start - 1] >= 'a' && line[start - 1] <= 'z'
                                                                        ? line[start - 1] - 'a' + 'A'
                                                                        : line[start - 1])] != 0)
        --start;
    std::string prefix;
    for (size_t i = start; i < column; ++i)
        prefix += line[i] >= 'a' && line[i] <= 'z' ? static_cast<char>(line[i] - 'a' + 'A') : line[i];
    json items = json::array();
    std::set<std::string> given;
    auto offer = [&](const std::string& name, int kind, const std::string& detail) {
        if (name.compare(0, prefix.size(), prefix) != 0 || !given.insert(name).second)
            return;
        json item = {{"label", name}, {"kind", kind}};
        if (!detail.empty())
            item["detail"] = detail;
        items.push_back(std::move(item));
    };
    for (int id = 0; id < keyword_count; ++id)
        offer(keyword_names[id], item_keyword, "");
    for (const char* name : register_names)
        offer(name, item_variable, "register");
    for (const MacroRecord* m = macro_list; m != nullptr; m = m->next)
        offer(m->name, item_module, "macro");
    for (const LabelTable* table : visible_tables(map_blocks(lines).path(at.line))) {
        for (const LabelRecord* r = table != nullptr ? table->first : nullptr; r != nullptr; r = r->next) {
            bool equ = false;
            if (r->def_file != nullptr && r->def_line > 0 && normal_file_name(r->def_file) == path)
                equ = is_equ_line(lines.line(r->def_line - 1));
            offer(r->name, equ ? item_constant : item_function, value_text(r->value));
        }
    }
    return {{"isIncomplete", false}, {"items", items}};
}
