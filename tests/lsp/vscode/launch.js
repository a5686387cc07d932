// Starts mirk-lsp as the VS Code extension does: extension.js is loaded
// with stand-ins for the modules of VS Code and of the language client,
// the settings at the defaults that package.json declares; the command,
// arguments and initializationOptions that it gives the client are used
// to start the server (found in PATH, as VS Code finds it), which must
// answer initialize.
//   node launch.js EXTENSION_FOLDER PROGRAM_FOLDER
'use strict';

const Module = require('module');
const path = require('path');
const { spawn } = require('child_process');

const [extensionFolder, programFolder] = process.argv.slice(2);
const manifest = require(path.join(extensionFolder, 'package.json'));

function fail(message) {
  console.error('FAIL: ' + message);
  process.exit(1);
}

if (manifest.main !== './extension.js') fail('package.json names no extension.js as its main');
if (!manifest.activationEvents.includes('onLanguage:mirk')) fail('not activated by the mirk language');
if (!manifest.dependencies['vscode-languageclient']) fail('no language client among the dependencies');

// The settings: the defaults of package.json's configuration.
const properties = manifest.contributes.configuration.properties;
const vscode = {
  workspace: {
    getConfiguration(section) {
      return {
        get(key, fallback) {
          const property = properties[section + '.' + key];
          if (!property) fail('setting ' + section + '.' + key + ' is not declared in package.json');
          return property.default !== undefined ? property.default : fallback;
        },
      };
    },
  },
};
let started = null;
class LanguageClient {
  constructor(id, name, server, client) {
    started = { id, name, server, client };
  }
  start() {
    return Promise.resolve();
  }
  stop() {
    return Promise.resolve();
  }
}
const standIns = { vscode, 'vscode-languageclient/node': { LanguageClient } };
const load = Module._load;
Module._load = function (request, parent, isMain) {
  return standIns[request] || load.call(this, request, parent, isMain);
};

const extension = require(path.join(extensionFolder, 'extension.js'));
extension.activate({ subscriptions: [] });
if (!started) fail('activate started no language client');
const selector = started.client.documentSelector;
if (!selector.some((s) => s.language === 'mirk')) fail('the client does not serve the mirk language');

// The server, as the client would start it.
const env = Object.assign({}, process.env, { PATH: programFolder + path.delimiter + process.env.PATH });
const server = spawn(started.server.command, started.server.args, { env, stdio: ['pipe', 'pipe', 'inherit'] });
server.on('error', (e) => fail('the server did not start: ' + e.message));
const timer = setTimeout(() => fail('no answer to initialize'), 10000);

function send(message) {
  const body = Buffer.from(JSON.stringify(message));
  server.stdin.write('Content-Length: ' + body.length + '\r\n\r\n');
  server.stdin.write(body);
}

let received = Buffer.alloc(0);
server.stdout.on('data', (chunk) => {
  received = Buffer.concat([received, chunk]);
  const end = received.indexOf('\r\n\r\n');
  if (end < 0) return;
  const length = Number(/Content-Length: (\d+)/i.exec(received.slice(0, end).toString())[1]);
  if (received.length < end + 4 + length) return;
  const answer = JSON.parse(received.slice(end + 4, end + 4 + length).toString());
  received = received.slice(end + 4 + length);
  if (answer.id === 1) {
    if (!answer.result || answer.result.serverInfo.name !== 'mirk-lsp') fail('initialize: ' + JSON.stringify(answer));
    if (answer.result.capabilities.textDocumentSync.change !== 2) fail('no incremental sync');
    send({ jsonrpc: '2.0', id: 2, method: 'shutdown' });
  } else if (answer.id === 2) {
    send({ jsonrpc: '2.0', method: 'exit' });
  }
});
server.on('exit', (code) => {
  clearTimeout(timer);
  if (code !== 0) fail('the server ended with status ' + code);
  console.log('mirk-lsp answered the extension\'s initialize');
});

send({
  jsonrpc: '2.0',
  id: 1,
  method: 'initialize',
  params: { processId: process.pid, rootUri: null, capabilities: {}, initializationOptions: started.client.initializationOptions },
});
