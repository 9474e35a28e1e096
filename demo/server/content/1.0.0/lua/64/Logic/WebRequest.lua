WebRequest = {}

local answered = {}

-- Modules that asked for an action take its answer: handlers[action](data).
WebRequest.handlers = {}

function WebRequest.Start()
  print("WebRequest.Start: the API client is ready")
end

-- The shell hands every API answer here, one frame after it arrived.
function WebRequest.OnWebResponse(action, data)
  print("WebRequest.OnWebResponse: " .. tostring(action) .. " -> " .. tostring(data))
  answered[action] = true
  if action == "login" and Game and Game.OnLogin then Game.OnLogin(data) end
  if WebRequest.handlers[action] then WebRequest.handlers[action](data) end
  if Game and Game.OnAnswer then Game.OnAnswer(action, answered) end
  if LobbyTabs then LobbyTabs.OnAnswer(action, data) end
end

function WebRequest.OnWebError(action, message)
  print("WebRequest.OnWebError: " .. tostring(action) .. ": " .. tostring(message))
  Application.Quit()
end

function WebRequest.Unload()
  print("WebRequest.Unload")
end
