// Starts mirk-lsp for the mirk documents of the workspace: the program
// and its arguments from the settings mirk.server.path and
// mirk.server.args, the -I folders, -D defines and -X from
// mirk.includeFolders, mirk.defines and mirk.extraWarnings, given to the
// server as its initializationOptions.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

// The options of the server as the settings give them, and the
// initializationOptions built from them.
function serverOptions(settings) {
  return {
    command: settings.get('server.path', 'mirk-lsp'),
    args: settings.get('server.args', []),
  };
}

function initializationOptions(settings) {
  return {
    includeFolders: settings.get('includeFolders', []),
    defines: settings.get('defines', []),
    extraWarnings: settings.get('extraWarnings', false),
  };
}

function activate(context) {
  const settings = vscode.workspace.getConfiguration('mirk');
  client = new LanguageClient('mirk', 'mirk-lsp', serverOptions(settings), {
    documentSelector: [{ scheme: 'file', language: 'mirk' }],
    initializationOptions: initializationOptions(settings),
  });
  context.subscriptions.push({ dispose: () => client && client.stop() });
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate, serverOptions, initializationOptions };
