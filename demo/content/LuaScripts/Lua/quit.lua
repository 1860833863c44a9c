Host.Common.Log.Info("demo: quit: the game says goodbye")
