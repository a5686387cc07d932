// The language server: the messages of LSP answered from runs of the
// assembler on the open documents. It reads one message body at a time
// and sends its answers and notifications through a function, so that
// tests drive it without a stream.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/in_process.h"
#include "lsp/documents.h"

class LanguageServer {
public:
    using Sender = std::function<void(const nlohmann::json& message)>;
    explicit LanguageServer(Sender send);
    // Frees what the last run left.
    ~LanguageServer();
    LanguageServer(const LanguageServer&) = delete;
    LanguageServer& operator=(const LanguageServer&) = delete;

    // Answers one message body, as read from the stream.
    void handle(const std::string& body);
    // The answer to a header that gave no message.
    void bad_header();
    // Whether the exit notification came, and the exit status it asks for.
    bool exited() const { return exited_; }
    int exit_status() const { return shut_down_ ? 0 : 1; }

private:
    struct Document {
        std::string uri;
        std::string text;
        long version = 0;
        // The main document whose run reads this one (itself when none
        // of the open documents includes it).
        std::string main;
        // The files that this document's last run read, by normal name.
        std::set<std::string> files_read;
    };
    // What a request about a document reads: the open document, its text
    // and lines, and (when the request gives a position) the line of the
    // position and its byte column there. Filled in place, since the lines
    // refer to the text.
    struct DocumentAt {
        std::string path;
        std::string text;
        LineIndex lines{std::string_view{}};
        TextPosition at{};
        std::string_view line;
        size_t column = 0;
        DocumentAt() = default;
        DocumentAt(const DocumentAt&) = delete;
        DocumentAt& operator=(const DocumentAt&) = delete;
    };
    // The settings of a document: the -I folders, the -D defines and -X.
    struct Settings {
        std::vector<std::string> include_folders;
        std::vector<std::string> defines;
        bool extra_warnings = false;
    };

    void request(const std::string& method, const nlohmann::json& id, const nlohmann::json& params);
    void notification(const std::string& method, const nlohmann::json& params);
    void reply(const nlohmann::json& id, nlohmann::json result);
    void reply_error(const nlohmann::json& id, int code, const std::string& message);

    nlohmann::json initialize(const nlohmann::json& params);
    void did_open(const nlohmann::json& params);
    void did_change(const nlohmann::json& params);
    void did_save(const nlohmann::json& params);
    void did_close(const nlohmann::json& params);
    nlohmann::json hover(const nlohmann::json& params);
    nlohmann::json definition(const nlohmann::json& params);
    nlohmann::json references(const nlohmann::json& params);
    nlohmann::json document_symbols(const nlohmann::json& params);
    nlohmann::json completion(const nlohmann::json& params);

    // Assembles the main document of the document path and publishes the
    // diagnostics of every open document its run read.
    void refresh(const std::string& path);
    // Makes the assembler's tables those of the run that reads path.
    void assemble_for(const std::string& path);
    Settings settings_for(const std::string& path) const;
    // Fills document for the open document that params names, after
    // making the assembler's tables those of its run; false when it is not
    // open or cannot be read.
    bool document_at(const nlohmann::json& params, DocumentAt& document);
    std::string path_of(const nlohmann::json& params) const;
    // The text of a file: the open document's, or the file's on the disk.
    bool text_of(const std::string& path, std::string& text) const;
    nlohmann::json diagnostics_for(const std::string& path) const;

    Sender send_;
    bool initialized_ = false;
    bool shut_down_ = false;
    bool exited_ = false;
    Settings initial_settings_;
    std::map<std::string, Document> documents_;  // by normal file name
    DocumentTexts texts_;
    // The last run: its main document, the edit count it saw, its result.
    std::string assembled_;
    unsigned long assembled_edit_ = 0;
    unsigned long edits_ = 0;
    AssemblyResult last_;
};
