#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/child_process.h"
#include "tests/support/temp_dir.h"

namespace velmora::testing {

// A real HTTPS server on loopback (tests/support/https_server.py), started by the test in a folder
// of its own, with a test CA made at start. See the script for its ports and routes.
class HttpsServer {
public:
    HttpsServer() { start(); }

    // Ends the server at once: every open connection breaks.
    void stop() { process_.reset(); }

    // The server runs in a process of its own.
    pid_t pid() const { return process_->pid(); }
    int port(const std::string& name = "main") const { return ports_.at(name).get<int>(); }
    std::string url(const std::string& path, const std::string& port_name = "main") const {
        return "https://127.0.0.1:" + std::to_string(port(port_name)) + path;
    }
    std::filesystem::path ca_file() const { return dir_ / "ca.pem"; }
    std::filesystem::path untrusted_ca_file() const { return dir_ / "untrusted-ca.pem"; }
    const std::filesystem::path& folder() const { return dir_.path(); }

    // The reply for a path that has no route of its own.
    void set_reply(const std::string& path, int status, const std::string& body,
                   const std::map<std::string, std::string>& headers = {}) {
        nlohmann::json reply{{"status", status}, {"body", body}, {"headers", nlohmann::json::object()}};
        for (const auto& [name, value] : headers) reply["headers"][name] = value;
        replies_[path] = reply;
        write_replies();
    }
    // A reply given whole, with the keys the script reads (status, headers, body, file, pad,
    // encoding, framing).
    void set_reply(const std::string& path, const nlohmann::json& reply) {
        replies_[path] = reply;
        write_replies();
    }
    // A reply whose body is a file of the server's folder, sent in pieces.
    void set_file_reply(const std::string& path, const std::string& file_name) {
        replies_[path] = {{"status", 200}, {"file", file_name}};
        write_replies();
    }

    // Every request so far: method, path, port, headers ([name, value] pairs), body.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        std::istringstream in(read_file(dir_ / "requests.jsonl"));
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }

private:
    void start() {
        const std::filesystem::path script = std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/support/https_server.py";
        process_ = std::make_unique<platform::sim::ChildProcess>(
            "/usr/bin/python3", dir_.path(), std::map<std::string, std::string>{},
            std::vector<std::string>{script.string(), dir_.path().string()});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto ports_file = dir_ / "ports.json";
        while (!std::filesystem::exists(ports_file)) {
            if (process_->wait(std::chrono::milliseconds(0)))
                throw std::runtime_error("the test HTTPS server ended at start");
            if (std::chrono::steady_clock::now() > until)
                throw std::runtime_error("the test HTTPS server did not start in time");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ports_ = nlohmann::json::parse(read_file(ports_file));
    }

    void write_replies() {
        // Written whole under another name first, so the server never reads half a file.
        write_file(dir_ / "replies.json.new", replies_.dump());
        std::filesystem::rename(dir_ / "replies.json.new", dir_ / "replies.json");
    }

    TempDir dir_;
    std::unique_ptr<platform::sim::ChildProcess> process_;
    nlohmann::json ports_;
    nlohmann::json replies_ = nlohmann::json::object();
};

}  // namespace velmora::testing
